#!/usr/bin/env bash
# Runs one end-to-end test with the app on a headless Wayland compositor
# (weston) the size of a phone held upright, beside the X11 display of
# scripts/test-env, whose buses and audio server it shares.
#   tests/e2e/on_wayland.sh tests/e2e/test_playback.py
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 TEST.py [ARGS...]" >&2; exit 2; }
[ -n "${XDG_RUNTIME_DIR:-}" ] || { echo "no XDG_RUNTIME_DIR: start scripts/test-env first" >&2; exit 2; }

socket=vestrana-wayland-$$
log=$(mktemp -t vestrana-weston.XXXXXX)
weston --backend=headless-backend.so --socket="$socket" --width=360 --height=720 \
    --idle-time=0 --no-config >"$log" 2>&1 &
weston_pid=$!
stop() {
    kill "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
    rm -f "$log"
}
trap stop EXIT

for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
    if ! kill -0 "$weston_pid" 2>/dev/null; then
        echo "weston exited at start:" >&2
        cat "$log" >&2
        exit 1
    fi
    sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || { echo "weston did not open its socket within 10 s" >&2; cat "$log" >&2; exit 1; }

# This compositor has no seat (no input devices at all), and Qt 6.4's client
# crashes when it binds weston's text-input protocol without one; phones
# always have a seat. Asking for a text-input version weston lacks binds none.
# No keyboard, as on a phone: the app brings its own on-screen one.
status=0
VESTRANA_ON_SCREEN_KEYBOARD=1 QT_WAYLAND_TEXT_INPUT_PROTOCOL=zwp_text_input_v2 WAYLAND_DISPLAY=$socket VESTRANA_E2E_PLATFORM=wayland /usr/bin/python3 "$@" || status=$?
if [ "$status" -ne 0 ]; then
    echo "--- weston log ---" >&2
    tail -n 40 "$log" >&2
fi
exit "$status"
