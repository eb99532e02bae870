# Sourced by scripts/run (and its test): starts the demo test backend.
#
# start_demo_backend BINARY PORT
#   Starts BINARY (tillora-test-backend) on 127.0.0.1:PORT in the background, its
#   output shown as it comes, and sets $backend to its process id. Returns 0 once
#   the backend listens. When it cannot listen (the port is taken) or does not
#   start within 30 s, it says so on stderr, leaves nothing running and returns 1.
start_demo_backend() {
  local bin="$1" port="$2" log
  log="$(mktemp)"
  "$bin" --port "$port" > >(tee "$log") 2>&1 &
  backend=$!
  # The backend prints its base URL only after it listens, and ends when it cannot.
  local tries=0
  until grep -q '^base URL:' "$log"; do
    if ! kill -0 "$backend" 2>/dev/null || [ "$tries" -ge 300 ]; then
      kill "$backend" 2>/dev/null || true
      wait "$backend" 2>/dev/null || true
      rm -f "$log"
      echo "The test backend could not listen on 127.0.0.1:$port (is another program, or an earlier" \
        "demo, using that port?). Stop it, or choose another port with TILLORA_DEMO_PORT=<port>." >&2
      return 1
    fi
    tries=$((tries + 1))
    sleep 0.1
  done
  rm -f "$log"
}
