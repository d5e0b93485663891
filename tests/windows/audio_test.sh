#!/bin/sh
# Runs the WASAPI test against a private PulseAudio server (through Wine's PulseAudio driver),
# whose test microphone plays a known pattern of samples.
# Usage: audio_test.sh <source folder> <audio test program>
set -eu
scratch=$(mktemp -d "${TMPDIR:-/tmp}/voxlet-wasapi.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
python3 "$1/tests/windows/audio_feed.py" "$scratch/pattern.wav"
VOXLET_PULSE_FEED="$scratch/pattern.wav" "$1/scripts/peers/with-pulseaudio" \
    ${VOXLET_WINE:-wine} "$2"
