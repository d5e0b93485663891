import { describe, expect, it } from "vitest";

import {
  allowancePercent,
  canRecord,
  deliveryLine,
  errorText,
  formatRemaining,
  isExhausted,
  levelBars,
  manualCopyWaiting,
  phaseTextKey,
  remainingSeconds,
  shortcutCaps,
} from "../../src/derive";
import type { StateView } from "../../src/types";
import { sampleView } from "./fixtures";


describe("allowance", () => {
  it.each([
    [{ dictation_remaining_seconds: 30, remaining_included_seconds: 900 }, 30, false],
    [{ remaining_included_seconds: 0.5 }, 0.5, true],
    [{ remaining_included_seconds: 1 }, 1, false],
    [{}, 0, true],
  ])("quota %j leaves %s seconds (exhausted %s)", (quota, seconds, exhausted) => {
    expect(remainingSeconds(quota)).toBe(seconds);
    expect(isExhausted(quota)).toBe(exhausted);
  });

  it("is not exhausted without a quota", () => {
    expect(isExhausted(null)).toBe(false);
  });

  it.each([
    [3240, "54m"],
    [5400, "1h 30m"],
    [3600, "1h 0m"],
    [59.9, "0m"],
    [-20, "0m"],
  ])("shows %s seconds as %s", (seconds, text) => {
    expect(formatRemaining(seconds)).toBe(text);
  });

  it.each([
    [{ total_included_seconds: 3600, dictation_remaining_seconds: 900 }, 25],
    [{ total_included_seconds: 0, dictation_remaining_seconds: 1 }, 100],
    [{ dictation_remaining_seconds: 0.5 }, 50],
    [{ total_included_seconds: 100, dictation_remaining_seconds: 400 }, 100],
    [{ total_included_seconds: 100, dictation_remaining_seconds: -5 }, 0],
  ])("fills the bar of %j to %s percent", (quota, percent) => {
    expect(allowancePercent(quota)).toBe(percent);
  });
});

describe("can record", () => {
  const manual = {
    phase: "success",
    id: "r1",
    text: "hello",
    delivery: { inserted: false, copied: false, message: "manual_copy" },
  };
  it.each<[string, Partial<StateView>, boolean, boolean]>([
    ["ready", {}, false, true],
    ["busy", {}, true, false],
    ["not connected", { account: { connected: false, connecting: false, quota: null, error: null } }, false, false],
    ["exhausted", { account: { connected: true, connecting: false, quota: { remaining_included_seconds: 0.5 }, error: null } }, false, false],
    ["pending", { pending: "d-1" }, false, false],
    ["manual copy waiting", { dictation: manual }, false, false],
    ["microphone unavailable", { permissions: { microphone: "unavailable" } }, false, false],
    ["microphone not checked", { permissions: {} }, false, true],
    ["macOS without a grant", { platform: "macos", permissions: { microphone: "not_determined" } }, false, false],
  ])("%s", (_, change, busy, expected) => {
    expect(canRecord(sampleView(change), busy)).toBe(expected);
  });
});

describe("manual copy waiting", () => {
  const delivery = { inserted: false, copied: false, message: "manual_copy" };
  it.each([
    [{ phase: "success", text: "hi", delivery }, true],
    [{ phase: "success", text: "", delivery }, false],
    [{ phase: "success", text: "hi", delivery: { ...delivery, copied: true } }, false],
    [{ phase: "success", text: "hi", delivery: { ...delivery, message: "ready" } }, false],
    [{ phase: "idle", text: "hi", delivery }, false],
  ])("%j → %s", (dictation, waiting) => {
    expect(manualCopyWaiting(dictation)).toBe(waiting);
  });
});

describe("error text", () => {
  it("prefers the command failure, then the account, then the dictation", () => {
    const failed = sampleView({
      account: { connected: true, connecting: false, quota: null, error: "Sign-in expired." },
      dictation: { phase: "error", message: "The microphone failed." },
    });
    expect(errorText(failed, "Could not open the page.")).toBe("Could not open the page.");
    expect(errorText(failed, "")).toBe("Sign-in expired.");
    expect(errorText({ ...failed, account: { ...failed.account, error: null } }, "")).toBe(
      "The microphone failed.",
    );
    expect(errorText(sampleView({ dictation: { phase: "idle", message: "old" } }), "")).toBe("");
  });
});

describe("delivery line", () => {
  it.each([
    [{ inserted: true, copied: true, message: "ready" }, "check", "inserted"],
    [{ inserted: false, copied: true, message: "ready" }, "check", "clipboardDone"],
    [{ inserted: false, copied: false, message: "focus_changed" }, "shield", "focus_changed"],
    [{ inserted: false, copied: false, message: "partly_inserted" }, "shield", "partly_inserted"],
    [{ inserted: false, copied: true, message: "partly_inserted" }, "shield", "partlyInsertedCopied"],
    // a part typed never reads as inserted, whatever the flag says
    [{ inserted: true, copied: false, message: "partly_inserted" }, "shield", "partly_inserted"],
    [{ inserted: false, copied: false, message: "something_new" }, "shield", "ready"],
    [{ inserted: false, copied: false, message: "hold" }, "shield", "ready"],
    [undefined, "shield", "ready"],
  ])("%j shows %s %s", (delivery, icon, key) => {
    expect(deliveryLine(delivery ? { phase: "success", delivery } : { phase: "success" })).toEqual({
      icon,
      key,
    });
  });
});

describe("display helpers", () => {
  it("maps phases to their texts, unknown ones to idle", () => {
    expect(phaseTextKey("error")).toBe("errorTitle");
    expect(phaseTextKey("recording")).toBe("recording");
    expect(phaseTextKey("warming")).toBe("idle");
    expect(phaseTextKey("constructor")).toBe("idle");
  });

  it("shows the combination as key caps", () => {
    expect(shortcutCaps("Control+Alt+Space", "linux")).toEqual(["Ctrl", "Alt", "Space"]);
    expect(shortcutCaps("Command+Shift+K", "windows")).toEqual(["\u2318", "\u21e7", "K"]);
    expect(shortcutCaps("Command+Shift+K", "linux")).toEqual(["Super", "\u21e7", "K"]);
  });

  it("sizes the level bars by the level", () => {
    const quiet = levelBars(0.05, true);
    expect(quiet).toHaveLength(29);
    for (const height of quiet) {
      expect(height).toBeGreaterThanOrEqual(5 + 0.2 * 12 - 1e-9);
      expect(height).toBeLessThanOrEqual(5 + 0.2 * 40 + 1e-9);
    }
    expect(Math.max(...levelBars(0.25, true))).toBeCloseTo(Math.max(...levelBars(1, true)));
    expect(levelBars(0.8, false).every((height) => height === 5)).toBe(true);
  });
});
