// What the page shows of a recording in progress: the microphone's level and the seconds since
// the recording began.

import { useEffect, useState } from "react";

import { listen } from "../bridge";
import { phaseOf } from "../derive";
import { EVENTS } from "../events";
import type { DictationSnapshot } from "../types";

export const RECORDING_TICK_MS = 200;

export interface RecordingMeter {
  level: number;
  recordingSeconds: number;
}

export function useRecordingMeter(dictation: DictationSnapshot | undefined): RecordingMeter {
  const [level, setLevel] = useState(0);
  const [recordingSeconds, setRecordingSeconds] = useState(0);
  const recording = phaseOf(dictation) === "recording";

  useEffect(
    () =>
      listen(EVENTS.audioLevel, (payload) =>
        setLevel(typeof payload === "number" && Number.isFinite(payload) ? payload : 0),
      ),
    [],
  );

  // Each dictation state that is not a recording drops the level, so a new recording starts
  // from silence unless the microphone has spoken since.
  useEffect(() => {
    if (!recording) {
      setLevel(0);
    }
  }, [dictation, recording]);

  // Counted from when the page saw the recording begin; zero again once it ends, so the next
  // recording never shows the last one's time.
  useEffect(() => {
    if (!recording) {
      return;
    }
    const since = Date.now();
    const tick = () => setRecordingSeconds(Math.max(0, Math.floor((Date.now() - since) / 1000)));
    tick();
    const timer = window.setInterval(tick, RECORDING_TICK_MS);
    return () => {
      window.clearInterval(timer);
      setRecordingSeconds(0);
    };
  }, [recording]);

  return { level, recordingSeconds };
}
