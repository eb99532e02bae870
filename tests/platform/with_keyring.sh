#!/bin/sh
# Runs a command against a real Secret Service: a private session bus with an
# unlocked gnome-keyring in a throw-away home.
set -e
export HOME="$(mktemp -d)"
trap 'rm -rf "$HOME"' EXIT
exec dbus-run-session -- sh -c 'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "$@"' sh "$@"
