#!/usr/bin/env bash
# The standalone program opens its window at the editor's design size (1200 x 820 inside the
# wrapper's frame), under a virtual display and with a temporary HOME, and keeps running.
#   tests/host/standalone-window.sh PATH-TO-STANDALONE
set -u
app=${1:?standalone program}
if [ -z "${DISPLAY:-}" ]; then
    echo "no X display: skipped"
    exit 0
fi
home=$(mktemp -d)
HOME=$home XDG_CONFIG_HOME=$home/.config "$app" >"$home/app.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$home"' EXIT

win=""
for _ in $(seq 1 60); do
    win=$(xdotool search --onlyvisible --name '^Duskmoor$' 2>/dev/null | head -n1)
    [ -n "$win" ] && break
    sleep 0.5
done
[ -n "$win" ] || { echo "no window appeared"; cat "$home/app.log"; exit 1; }
sleep 1
geometry=$(xwininfo -id "$win")
width=$(sed -n 's/.*Width: //p' <<<"$geometry")
height=$(sed -n 's/.*Height: //p' <<<"$geometry")
echo "window ${width} x ${height}"
# The wrapper adds its title bar and a thin border around the 1200 x 820 editor.
if [ "$width" -lt 1200 ] || [ "$width" -gt 1220 ] || [ "$height" -lt 820 ] || [ "$height" -gt 880 ]; then
    echo "the window is not the editor's design size"
    exit 1
fi
kill -0 $pid 2>/dev/null || { echo "the program ended"; exit 1; }
echo "1 passed, 0 failed"
