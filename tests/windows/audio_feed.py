#!/usr/bin/env python3
"""Writes the test microphone's feed: one second of 48 kHz mono 16-bit samples whose values are
all distinct, the pattern audio_test.cpp looks for."""
import struct
import sys
import wave

with wave.open(sys.argv[1], "wb") as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(48000)
    out.writeframes(b"".join(struct.pack("<h", (i * 7919 + 13) % 65521 - 32760) for i in range(48000)))
