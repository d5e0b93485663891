#!/usr/bin/env bash
# Runs ui_e2e.py inside its peers: Xvfb (which brings a session bus of its own), then a Secret
# Service on the private bus of scripts/peers/with-keyring, then PulseAudio. with-keyring hides the
# display from what it runs, so the display is handed through in VOXLET_E2E_DISPLAY.
#   run_ui_e2e.sh PYTHON ARGS...   (ARGS go to ui_e2e.py)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
peers=$(cd "$here/../../../scripts/peers" && pwd)
case "${VOXLET_UI_E2E_STAGE:-}" in
"")
    export VOXLET_UI_E2E_STAGE=xvfb
    exec "$peers/with-xvfb" "$0" "$@"
    ;;
xvfb)
    export VOXLET_UI_E2E_STAGE=inner VOXLET_E2E_DISPLAY="$DISPLAY"
    exec "$peers/with-keyring" "$peers/with-pulseaudio" "$0" "$@"
    ;;
esac
export DISPLAY="$VOXLET_E2E_DISPLAY"
python=$1
shift
exec "$python" "$here/ui_e2e.py" "$@"
