#!/bin/sh
# Makes the test CA and its server certificate for localhost / 127.0.0.1, plus a
# second, untrusted CA with its own server certificate.
#   make_certs.sh <openssl> <out-dir>
set -eu
openssl="$1"
out="$2"
mkdir -p "$out"
cd "$out"
cat > server.ext <<'EXT'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1
EXT
make_pair() {
  prefix="$1"
  name="$2"
  "$openssl" req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
    -subj "/CN=$name" -keyout "${prefix}ca.key" -out "${prefix}ca.pem" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  "$openssl" req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -subj "/CN=localhost" -keyout "${prefix}server.key" -out "${prefix}server.csr" 2>/dev/null
  "$openssl" x509 -req -in "${prefix}server.csr" -CA "${prefix}ca.pem" -CAkey "${prefix}ca.key" \
    -CAcreateserial -days 3650 -extfile server.ext -out "${prefix}server.pem" 2>/dev/null
  rm -f "${prefix}server.csr"
}
make_pair "" "tillora test CA"
make_pair "untrusted-" "tillora untrusted CA"
