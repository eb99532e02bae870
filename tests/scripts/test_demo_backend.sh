#!/usr/bin/env bash
# The demo backend start of scripts/run: on a port another program holds it stops
# with a message and a failure, leaving nothing running; on a free port it returns
# once the backend listens.
#   test_demo_backend.sh ROOT BACKEND-BINARY
set -uo pipefail
root="$1"
bin="$2"
. "$root/scripts/lib/demo-backend.sh"
tmp="$(mktemp -d)"
holder=
trap 'kill $holder 2>/dev/null; rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A backend on any free port holds that port for the rest of the test.
start_demo_backend "$bin" 0 >"$tmp/holder.out" 2>&1 || { echo "FAIL: no backend on a free port" >&2; exit 1; }
holder=$backend
port=
for _ in $(seq 1 100); do
  port="$(sed -n 's|^base URL: https://127\.0\.0\.1:\([0-9]*\)$|\1|p' "$tmp/holder.out")"
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "FAIL: the backend printed no base URL" >&2; exit 1; }

# A second backend on the held port: a failure and a message naming the port.
backend=
if start_demo_backend "$bin" "$port" >"$tmp/taken.out" 2>"$tmp/taken.err"; then
  fail "start_demo_backend succeeded on the taken port $port"
  kill "$backend" 2>/dev/null
fi
grep -q "could not listen on 127.0.0.1:$port" "$tmp/taken.err" || fail "no message naming the port: $(cat "$tmp/taken.err")"
grep -q "TILLORA_DEMO_PORT" "$tmp/taken.err" || fail "the message does not say how to choose another port"
if [ -n "$backend" ] && kill -0 "$backend" 2>/dev/null; then
  fail "the failed backend $backend still runs"
fi
kill -0 "$holder" 2>/dev/null || fail "the backend holding the port was stopped"

[ "$failures" -eq 0 ] && echo "PASS"
exit "$failures"
