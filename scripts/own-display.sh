#!/bin/sh
# Runs a command on an X display of its own: a fresh Xvfb screen of
# 1280 x 1024 x 24, started for this command and stopped after it. The GUI
# tests run through this, one display per test process, so they can run side
# by side without sharing windows, focus, a window manager or the clipboard.
# Listing the tests needs no display.
case " $* " in
*" --gtest_list_tests "*) exec "$@" ;;
esac

dir=$(mktemp -d "${TMPDIR:-/tmp}/zelk-display-XXXXXX") || exit 2
: >"$dir/number"
# -displayfd lets the server take the first free display number itself and
# write it once it accepts connections, so parallel starts never collide.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/number" 2>"$dir/log" &
server=$!

stop_server() {
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    rm -rf "$dir"
}
trap 'stop_server; exit 130' INT TERM HUP

tries=0
while [ ! -s "$dir/number" ]; do
    if ! kill -0 "$server" 2>/dev/null || [ "$tries" -ge 600 ]; then
        echo "own-display: Xvfb did not start" >&2
        cat "$dir/log" >&2
        stop_server
        exit 2
    fi
    tries=$((tries + 1))
    sleep 0.05
done

DISPLAY=":$(head -n 1 "$dir/number")"
export DISPLAY
"$@"
status=$?
stop_server
exit $status
