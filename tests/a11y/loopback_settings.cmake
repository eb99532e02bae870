# Writes the build settings of the loopback app: the test backend on 127.0.0.1:PORT,
# trusted through the test CA.
#   cmake -DTEMPLATE=... -DOUT=... -DCA=... -DPORT=... -P loopback_settings.cmake
file(READ ${CA} TILLORA_EXTRA_CA_PEM)
set(TILLORA_BACKEND_URL "https://127.0.0.1:${PORT}")
configure_file(${TEMPLATE} ${OUT} @ONLY)
