import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { en } from "../../src/textTables";
import type { DictationSnapshot, StateView } from "../../src/types";
import { sampleView } from "./fixtures";
import { failWith, installFakeCore, type Answer, type FakeCore } from "./fakeCore";

let core: FakeCore;

async function mount(kind: "main" | "overlay", answers: Record<string, Answer>) {
  core = installFakeCore(answers);
  vi.resetModules();
  const { App } = await import("../../src/App");
  render(<App kind={kind} />);
}

const result: DictationSnapshot = {
  phase: "success",
  id: "r-1",
  text: "Hello there.\nSecond line.",
  billed_seconds: 4,
  delivery: { inserted: false, copied: false, message: "manual_copy" },
};

// A result already delivered, so nothing waits in the overlay.
const readyResult: DictationSnapshot = {
  ...result,
  delivery: { inserted: false, copied: false, message: "ready" },
};

beforeEach(() => {
  Object.defineProperty(navigator, "language", { value: "en-US", configurable: true });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.webkit;
});

describe("start-up", () => {
  it("subscribes, then loads the state; the loading view shows meanwhile", async () => {
    let answer!: (view: StateView) => void;
    await mount("main", { get_state: () => new Promise((resolve) => (answer = resolve)) });
    expect(screen.getByText("Opening Voxlet…")).toBeTruthy();
    // An event that arrives before the first snapshot is not lost to a missing subscription.
    expect(core.called("get_state")).toBe(1);
    await act(async () => answer(sampleView()));
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe(en.title);
    expect(screen.getByRole("status").textContent).toBe(en.idle);
  });

  it("stays on the loading view with the failure line when get_state fails", async () => {
    await mount("main", { get_state: failWith("The core is gone.") });
    await screen.findByText("Could not start the app. Close and reopen Voxlet.");
  });

  it("shows the overlay's idle bar when get_state fails", async () => {
    await mount("overlay", { get_state: failWith("The core is gone.") });
    expect(screen.getByTestId("phase").textContent).toBe(en.idle);
  });
});

describe("events", () => {
  it("removes the result card at once when the account disconnects", async () => {
    await mount("main", { get_state: sampleView({ last: readyResult }) });
    await screen.findByTestId("result-card");
    act(() =>
      core.emit("account-state", { connected: false, connecting: false, quota: null, error: null }),
    );
    expect(screen.queryByTestId("result-card")).toBeNull();
    expect(screen.getByTestId("welcome-card")).toBeTruthy();
  });

  it("reloads the whole state after a finished dictation and keeps the edited settings", async () => {
    const view = sampleView();
    await mount("main", { get_state: view });
    await screen.findByTestId("record-button");
    expect(core.called("get_state")).toBe(1);
    core.answers.get_state = sampleView({
      last: { ...result, delivery: { inserted: true, copied: false, message: "ready" } },
      settings: { ...view.settings, ui_language: "de" },
    });
    act(() => core.emit("dictation-state", { ...result, delivery: { inserted: true } }));
    await waitFor(() => expect(core.called("get_state")).toBe(2));
    await screen.findByText(en.inserted);
    // The saved settings changed in the core, the edited ones stay as they were.
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe(en.title);
  });

  it("the overlay follows saved settings at once, the main window keeps its edits", async () => {
    await mount("overlay", { get_state: sampleView() });
    await waitFor(() => expect(core.called("get_state")).toBe(1));
    act(() => core.emit("settings-state", { ...sampleView().settings, ui_language: "de" }));
    await screen.findByText("Bereit, wenn du es bist");
  });

  it("counts a null level as silence and drops the level outside recording", async () => {
    await mount("main", { get_state: sampleView({ dictation: { phase: "recording" } }) });
    await screen.findByTestId("recording-time");
    const bars = () =>
      [...screen.getByTestId("level").children].map((bar) => (bar as HTMLElement).style.height);
    act(() => core.emit("audio-level", 0.5));
    expect(bars()[1]).not.toBe("5px");
    act(() => core.emit("audio-level", null));
    expect(new Set(bars())).toEqual(new Set(["5px"]));
  });
});

describe("command runner", () => {
  it("shows a failure in the error notice until the next command, and the busy state", async () => {
    let finish!: () => void;
    await mount("main", {
      get_state: sampleView({ last: readyResult }),
      copy_result: failWith("Could not use the clipboard."),
      clear_result: () => new Promise<null>((resolve) => (finish = () => resolve(null))),
    });
    fireEvent.click(await screen.findByRole("button", { name: en.copy }));
    const notice = await screen.findByRole("alert");
    expect(notice.textContent).toContain("Could not use the clipboard.");
    expect(screen.queryByTestId("toast")).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: en.clear }));
    expect(screen.queryByRole("alert")).toBeNull();
    expect((screen.getByRole("button", { name: en.copy }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => finish());
    expect(screen.queryByTestId("result-card")).toBeNull();
  });

  it("confirms a copy with a toast that leaves after 2.6 seconds", async () => {
    await mount("main", { get_state: sampleView({ last: readyResult }) });
    const copy = await screen.findByRole("button", { name: en.copy });
    vi.useFakeTimers();
    await act(async () => fireEvent.click(copy));
    expect(screen.getByTestId("toast").textContent).toBe(en.copied);
    act(() => vi.advanceTimersByTime(2500));
    expect(screen.queryByTestId("toast")).not.toBeNull();
    act(() => vi.advanceTimersByTime(200));
    expect(screen.queryByTestId("toast")).toBeNull();
  });

  it("asks for the state again after discarding a pending result", async () => {
    await mount("main", { get_state: sampleView({ pending: "d-9" }) });
    fireEvent.click(await screen.findByRole("button", { name: en.discard }));
    await waitFor(() => expect(core.called("get_state")).toBe(2));
    expect(core.called("discard_result")).toBe(1);
  });
});

describe("record button", () => {
  it("in hold mode records while held and stops when the window loses focus", async () => {
    await mount("main", { get_state: sampleView() });
    const button = await screen.findByTestId("record-button");
    expect(button.getAttribute("aria-label")).toBe(en.hold);
    fireEvent.pointerDown(button, { button: 0, pointerId: 1 });
    await waitFor(() => expect(core.called("start_dictation")).toBe(1));
    act(() => core.emit("dictation-state", { phase: "recording", max_seconds: 120 }));
    expect(button.getAttribute("aria-label")).toBe(en.stop);
    act(() => {
      window.dispatchEvent(new Event("blur"));
    });
    await waitFor(() => expect(core.called("stop_dictation")).toBe(1));
    // The release that follows does not stop a second time.
    fireEvent.pointerUp(button, { pointerId: 1 });
    fireEvent.lostPointerCapture(button, { pointerId: 1 });
    expect(core.called("stop_dictation")).toBe(1);
  });

  it("in hold mode follows Space and ignores its auto-repeat", async () => {
    await mount("main", { get_state: sampleView() });
    const button = await screen.findByTestId("record-button");
    fireEvent.keyDown(button, { key: " " });
    fireEvent.keyDown(button, { key: " ", repeat: true });
    fireEvent.keyUp(button, { key: " " });
    await waitFor(() => expect(core.called("stop_dictation")).toBe(1));
    expect(core.called("start_dictation")).toBe(1);
  });

  it("in toggle mode starts with a click and stops with the next", async () => {
    const view = sampleView();
    await mount("main", { get_state: { ...view, settings: { ...view.settings, mode: "toggle" } } });
    const button = await screen.findByRole("button", { name: en.toggle });
    fireEvent.click(button);
    await waitFor(() => expect(core.called("start_dictation")).toBe(1));
    act(() => core.emit("dictation-state", { phase: "recording", max_seconds: 90 }));
    fireEvent.click(screen.getByRole("button", { name: en.stop }));
    await waitFor(() => expect(core.called("stop_dictation")).toBe(1));
    expect(screen.getByTestId("recording-time").textContent).toBe("0s / 90s");
  });

  it("in hold mode toggles on a plain click, as assistive technology sends, but not on a held press's own click", async () => {
    await mount("main", { get_state: sampleView() });
    const button = await screen.findByTestId("record-button");
    // A pointer press: its release fires a click, which is no second activation.
    fireEvent.pointerDown(button, { button: 0, pointerId: 1 });
    fireEvent.pointerUp(button, { pointerId: 1 });
    fireEvent.click(button, { detail: 1 });
    await waitFor(() => expect(core.called("stop_dictation")).toBe(1));
    expect(core.called("start_dictation")).toBe(1);
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));

    fireEvent.click(button, { detail: 0 });
    await waitFor(() => expect(core.called("start_dictation")).toBe(2));
    act(() => core.emit("dictation-state", { phase: "recording", max_seconds: 120 }));
    fireEvent.click(screen.getByRole("button", { name: en.stop }), { detail: 0 });
    await waitFor(() => expect(core.called("stop_dictation")).toBe(2));
  });

  it("in toggle mode keeps the focus while busy, refuses meanwhile, and stops what it started", async () => {
    let answerStart!: (value: unknown) => void;
    const view = sampleView();
    await mount("main", {
      get_state: { ...view, settings: { ...view.settings, mode: "toggle" } },
      start_dictation: () => new Promise((resolve) => (answerStart = resolve)),
    });
    const button = await screen.findByRole("button", { name: en.toggle });
    act(() => button.focus());
    fireEvent.click(button);
    await waitFor(() => expect(button.getAttribute("aria-disabled")).toBe("true"));
    expect((button as HTMLButtonElement).disabled).toBe(false);
    expect(document.activeElement).toBe(button);
    fireEvent.click(button); // refused while the start is in flight
    await act(async () => answerStart(null));
    act(() => core.emit("dictation-state", { phase: "connecting" }));
    expect(button.getAttribute("aria-disabled")).toBe("true");
    fireEvent.click(button); // and while the dictation is being set up
    expect(core.called("start_dictation")).toBe(1);
    expect(core.called("stop_dictation")).toBe(0);

    act(() => core.emit("dictation-state", { phase: "recording", max_seconds: 120 }));
    expect(button.hasAttribute("aria-disabled")).toBe(false);
    expect(document.activeElement).toBe(button);
    fireEvent.click(button);
    await waitFor(() => expect(core.called("stop_dictation")).toBe(1));
  });

  it.each(["hold", "toggle"])("in %s mode refuses every gesture while a result is pending", async (mode) => {
    const view = sampleView({ pending: "d-1" });
    await mount("main", { get_state: { ...view, settings: { ...view.settings, mode } } });
    const button = await screen.findByTestId("record-button");
    expect(button.getAttribute("aria-disabled")).toBe("true");
    fireEvent.pointerDown(button, { button: 0, pointerId: 1 });
    fireEvent.pointerUp(button, { pointerId: 1 });
    fireEvent.keyDown(button, { key: "Enter" });
    fireEvent.keyUp(button, { key: "Enter" });
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    fireEvent.click(button, { detail: 0 });
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(core.called("start_dictation")).toBe(0);
    expect(core.called("stop_dictation")).toBe(0);
  });

  it("is replaced by the limit card when the allowance is used up", async () => {
    await mount("main", {
      get_state: sampleView({
        account: {
          connected: true,
          connecting: false,
          quota: { plan: "free", remaining_included_seconds: 0.5 },
          error: null,
        },
      }),
    });
    await screen.findByText(en.exhausted);
    expect(screen.getByText(en.premiumHours)).toBeTruthy();
    expect(screen.queryByTestId("record-button")).toBeNull();
  });
});

describe("overlay", () => {
  it("counts the recording seconds", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    await mount("overlay", { get_state: sampleView() });
    await act(async () => {});
    act(() => core.emit("dictation-state", { phase: "recording", max_seconds: 120 }));
    act(() => vi.advanceTimersByTime(65_000));
    expect(screen.getByTestId("overlay-small").textContent).toBe("65s");
  });

  it("counts the next recording from zero and from silence", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    await mount("overlay", { get_state: sampleView() });
    await act(async () => {});
    const heights = () =>
      [...screen.getByTestId("level").children].map((bar) => (bar as HTMLElement).style.height);
    act(() => core.emit("dictation-state", { phase: "recording", max_seconds: 120 }));
    act(() => core.emit("audio-level", 0.8));
    act(() => vi.advanceTimersByTime(12_000));
    expect(screen.getByTestId("overlay-small").textContent).toBe("12s");

    act(() => core.emit("dictation-state", { phase: "uploading" }));
    act(() => core.emit("dictation-state", { phase: "recording", max_seconds: 120 }));
    expect(screen.getByTestId("overlay-small").textContent).toBe("0s");
    expect(new Set(heights())).toEqual(new Set(["5px"]));
  });

  it("holds a manual result; a refused copy keeps the text and says so", async () => {
    await mount("overlay", {
      get_state: sampleView({ dictation: result }),
      copy_result: failWith("This result is no longer waiting to be copied."),
    });
    expect((await screen.findByTestId("manual-text")).textContent).toBe(result.text);
    fireEvent.click(screen.getByRole("button", { name: en.copy }));
    expect((await screen.findByRole("alert")).textContent).toBe(en.manualCopyFailed);
    expect(core.calls.at(-1)).toEqual({ command: "copy_result", args: { resultId: "r-1" } });
    expect(screen.getByTestId("manual-text").textContent).toBe(result.text);

    fireEvent.click(screen.getByRole("button", { name: en.dismissResult }));
    await waitFor(() =>
      expect(core.calls.at(-1)).toEqual({
        command: "dismiss_overlay_result",
        args: { resultId: "r-1" },
      }),
    );
  });

  it("shows the status bar for a manual result without text", async () => {
    await mount("overlay", { get_state: sampleView({ dictation: { ...result, text: "" } }) });
    await waitFor(() => expect(screen.getByTestId("phase").textContent).toBe(en.success));
    expect(screen.queryByTestId("manual-copy")).toBeNull();
  });
});

describe("overlay phases", () => {
  it.each([
    ["idle", en.idle, en.overlayHint, "flat"],
    ["connecting", en.connecting, en.overlayHint, "flat"],
    ["uploading", en.uploading, en.overlayHint, "thinking"],
    ["transcribing", en.transcribing, en.overlayHint, "thinking"],
    ["success", en.success, en.overlayHint, "flat"],
    ["error", en.errorTitle, en.retry, "flat"],
    ["warming", en.idle, en.overlayHint, "flat"],
  ])("%s shows %s, %s and a %s level", async (phase, bold, small, level) => {
    await mount("overlay", { get_state: sampleView({ dictation: { phase } }) });
    await waitFor(() => expect(screen.getByTestId("phase").textContent).toBe(bold));
    expect(screen.getByTestId("overlay-small").textContent).toBe(small);
    expect(screen.getByTestId("level").className).toBe(`level level-${level}`);
    expect(screen.getByRole("button", { name: en.openSettings }).className).toBe(
      `overlay-bar ${phase === "warming" ? "idle" : phase}`,
    );
  });
});

describe("allowance refresh", () => {
  function setVisibility(state: "visible" | "hidden") {
    Object.defineProperty(document, "visibilityState", { value: state, configurable: true });
    act(() => document.dispatchEvent(new Event("visibilitychange")));
  }

  afterEach(() => {
    Object.defineProperty(document, "visibilityState", { value: "visible", configurable: true });
  });

  it("refreshes while the window shows, stops while hidden, and catches up on return", async () => {
    await mount("main", { get_state: sampleView() });
    await screen.findByRole("heading", { level: 1 });
    // The refresh follows the window only once the page has its state; until then a change of
    // visibility asks nothing.
    await waitFor(() => {
      setVisibility("visible");
      expect(core.called("refresh_quota")).toBeGreaterThan(0);
    });
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    setVisibility("visible");
    const before = core.called("refresh_quota");
    act(() => vi.advanceTimersByTime(30_000));
    expect(core.called("refresh_quota")).toBe(before + 1);

    setVisibility("hidden");
    act(() => vi.advanceTimersByTime(10 * 60_000));
    expect(core.called("refresh_quota")).toBe(before + 1);

    setVisibility("visible");
    expect(core.called("refresh_quota")).toBe(before + 2);
    act(() => vi.advanceTimersByTime(30_000));
    expect(core.called("refresh_quota")).toBe(before + 3);
  });
});

describe("permission recheck", () => {
  it("asks again when the main window gains focus or shows, and takes the answer in", async () => {
    await mount("main", {
      get_state: sampleView({ permissions: { microphone: "unknown" } }),
      get_permissions: { microphone: "granted", insertion: "available" },
    });
    const badge = await screen.findByTestId("microphone-badge");
    expect(badge.dataset.state).toBe("unknown");
    act(() => {
      window.dispatchEvent(new Event("focus"));
    });
    await waitFor(() => expect(screen.getByTestId("microphone-badge").dataset.state).toBe("granted"));
    act(() => document.dispatchEvent(new Event("visibilitychange")));
    expect(core.called("get_permissions")).toBe(2);
  });

  it("leaves the overlay's focus alone", async () => {
    await mount("overlay", { get_state: sampleView() });
    await waitFor(() => expect(core.called("get_state")).toBe(1));
    act(() => {
      window.dispatchEvent(new Event("focus"));
    });
    expect(core.called("get_permissions")).toBe(0);
  });
});
