#!/usr/bin/env bash
# The app library is laid out from app/start_order.txt: the code and read-only data a
# start touches lie in sections of their own ahead of the rest of the code and after the
# rest of the read-only data, the entry point and the sign-in screen's compiled view in them.
#   test_start_order.sh APP_LIBRARY
set -uo pipefail
lib="$1"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# name -> "address size" of each section of the library
declare -A sections
while read -r name address size; do
  sections[$name]="$((16#$address)) $((16#$size))"
done < <(readelf -SW "$lib" | awk '/^ *\[ *[0-9]+\]/ { sub(/^ *\[ *[0-9]+\] */, ""); if ($1 != "NULL") print $1, $3, $5 }')

inside() {  # inside ADDRESS SECTION
  local start size
  read -r start size <<<"${sections[$2]:-0 0}"
  [ "$1" -ge "$start" ] && [ "$1" -lt $((start + size)) ]
}

for s in .text.start .rodata.start .text .rodata; do
  [ -n "${sections[$s]:-}" ] || fail "no section $s"
done
read -r text_start _ <<<"${sections[.text.start]:-0 0}"
read -r text _ <<<"${sections[.text]:-0 0}"
read -r rodata_start _ <<<"${sections[.rodata.start]:-0 0}"
read -r rodata _ <<<"${sections[.rodata]:-0 0}"
[ "$text_start" -lt "$text" ] || fail ".text.start does not come before .text"
[ "$rodata_start" -gt "$rodata" ] || fail ".rodata.start does not come after .rodata"

entry="$(nm -D --defined-only "$lib" | awk '$3 == "tillora_app_main" {print $1}')"
if [ -z "$entry" ]; then
  fail "no entry point tillora_app_main"
elif ! inside $((16#$entry)) .text.start; then
  fail "the entry point is not in .text.start"
fi
view="$(nm "$lib" | awk '$3 ~ /_qt_qml_Tillora_screens_LoginScreen_qml7qmlDataE$/ {print $1}')"
if [ -z "$view" ]; then
  fail "no compiled sign-in view in the library's symbols"
elif ! inside $((16#$view)) .rodata.start; then
  fail "the sign-in view's compiled data is not in .rodata.start"
fi

if [ "$failures" -gt 0 ]; then
  echo "0 passed, $failures failed"
  exit 1
fi
echo "1 passed, 0 failed"
