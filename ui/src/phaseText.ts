import type { DictationPhase } from "./types";

export const PHASE_TEXT: Record<DictationPhase, string> = {
  idle: "Ready",
  connecting: "Connecting…",
  recording: "Recording",
  uploading: "Sending dictation",
  transcribing: "Transcribing",
  success: "Done",
  error: "Dictation failed",
};

export function phaseText(phase: string | undefined): string {
  return PHASE_TEXT[(phase ?? "idle") as DictationPhase] ?? PHASE_TEXT.idle;
}
