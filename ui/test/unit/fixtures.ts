// A connected, ready snapshot that each test changes where it matters.
import type { StateView } from "../../src/types";

export function sampleView(change: Partial<StateView> = {}): StateView {
  return {
    settings: {
      shortcut: "Control+Alt+Space",
      mode: "hold",
      output: "insert",
      language: "auto",
      sounds: true,
      autostart: false,
      microphone: "",
      ui_language: "en",
    },
    platform: "linux",
    wayland: false,
    version: "0.1.3",
    permissions: { microphone: "granted", insertion: "available" },
    release_channel: "preview",
    account: {
      connected: true,
      connecting: false,
      quota: { plan: "free", total_included_seconds: 3600, dictation_remaining_seconds: 3240 },
      error: null,
    },
    dictation: { phase: "idle" },
    shortcut: { available: true, description: "Control+Alt+Space" },
    last: null,
    pending: null,
    ...change,
  };
}
