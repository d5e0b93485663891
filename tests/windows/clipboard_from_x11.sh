#!/bin/sh
# A text the Windows program put on the clipboard and then ended reaches X11 programs: Wine hands
# the clipboard to the X server's CLIPBOARD selection. Runs under the display the stage started.
# Usage: clipboard_from_x11.sh <clipboard test program>
set -eu
program=$1
text='Grüße 😀 zwei'
${VOXLET_WINE:-wine} "$program" --set-clipboard "$text"
deadline=$(( $(date +%s) + 20 ))
while :; do
    got=$(xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null || true)
    [ "$got" = "$text" ] && exit 0
    if [ "$(date +%s)" -ge "$deadline" ]; then
        echo "X11 read '$got' from the clipboard instead of '$text'" >&2
        exit 1
    fi
    sleep 0.1
done
