import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { microphoneChoices } from "../../src/cards/SettingsCard";
import { combinationOf, type KeyPress } from "../../src/cards/shortcutCapture";
import { setupReady } from "../../src/cards/setupReadiness";
import { de, en } from "../../src/textTables";
import type { StateView } from "../../src/types";
import { failWith, installFakeCore, type Answer, type FakeCore } from "./fakeCore";
import { sampleView } from "./fixtures";

let core: FakeCore;

async function mount(answers: Record<string, Answer>) {
  core = installFakeCore(answers);
  vi.resetModules();
  const { App } = await import("../../src/App");
  render(<App kind="main" />);
}

const setupEvents = () =>
  core.calls.filter((call) => call.command === "report_setup_event").map((call) => call.args.event);

beforeEach(() => {
  Object.defineProperty(navigator, "language", { value: "en-US", configurable: true });
});

afterEach(() => {
  cleanup();
  delete window.webkit;
});

describe("setup readiness", () => {
  const withSettings = (output: string, permissions: StateView["permissions"], change = {}) => {
    const view = sampleView({ permissions, ...change });
    return { ...view, settings: { ...view.settings, output } };
  };
  it.each<[string, StateView, boolean]>([
    ["microphone allowed, typing available", withSettings("insert", { microphone: "granted", insertion: "available" }), true],
    ["clipboard output needs no typing", withSettings("clipboard", { microphone: "granted", insertion: "not_granted" }), true],
    ["manual output needs no typing", withSettings("manual", { microphone: "granted", insertion: "denied" }), true],
    ["typing refused with insert output", withSettings("insert", { microphone: "granted", insertion: "not_granted" }), false],
    ["microphone not checked", withSettings("clipboard", { microphone: "unknown" }), false],
    ["microphone missing", withSettings("clipboard", {}), false],
    ["typing state missing", withSettings("insert", { microphone: "granted" }), true],
    ["typing missing on Wayland counts as manual", withSettings("insert", { microphone: "granted" }, { wayland: true }), true],
    ["typing missing on macOS counts as not granted", withSettings("insert", { microphone: "granted" }, { platform: "macos" }), false],
  ])("%s", (_, view, ready) => {
    expect(setupReady(view)).toBe(ready);
  });
});

describe("shortcut capture", () => {
  const press = (code: string, key: string, held: Partial<KeyPress> = {}): KeyPress => ({
    code,
    key,
    metaKey: false,
    ctrlKey: false,
    altKey: false,
    shiftKey: false,
    ...held,
  });
  it.each<[string, KeyPress, string | null]>([
    ["Control+Shift+K", press("KeyK", "K", { ctrlKey: true, shiftKey: true }), "Control+Shift+K"],
    ["F13 alone", press("F13", "F13"), null],
    ["Control+F12", press("F12", "F12", { ctrlKey: true }), "Control+F12"],
    ["Control+Tab", press("Tab", "Tab", { ctrlKey: true }), null],
    ["Control alone", press("ControlLeft", "Control", { ctrlKey: true }), null],
    ["Control+Alt+Space", press("Space", " ", { ctrlKey: true, altKey: true }), "Control+Alt+Space"],
    ["all modifiers in order", press("Digit7", "/", { shiftKey: true, altKey: true, ctrlKey: true, metaKey: true }), "Command+Control+Alt+Shift+7"],
    ["Alt with a letter the layout changes", press("KeyQ", "@", { altKey: true }), "Alt+Q"],
    ["an arrow", press("ArrowLeft", "ArrowLeft", { shiftKey: true, ctrlKey: true }), "Control+Shift+ArrowLeft"],
    ["a key the shortcut cannot use", press("Semicolon", ";", { ctrlKey: true }), null],
    ["a numpad digit", press("Numpad4", "4", { ctrlKey: true }), null],
  ])("%s", (_, keyPress, combination) => {
    expect(combinationOf(keyPress)).toBe(combination);
  });

  it("records in the field with the global shortcut suspended, and Escape keeps the old one", async () => {
    await mount({ get_state: sampleView() });
    const field = (await screen.findByLabelText(en.shortcut)) as HTMLInputElement;
    expect(field.value).toBe("Control+Alt+Space");

    // Other housekeeping calls (setup events) may land in between, so look at capture calls only.
    const lastCapture = () => core.calls.filter((call) => call.command === "set_shortcut_capture").at(-1);
    act(() => field.focus());
    expect(field.value).toBe(en.capture);
    expect(lastCapture()).toEqual({ command: "set_shortcut_capture", args: { active: true } });
    fireEvent.keyDown(field, { key: "F13", code: "F13" });
    expect(document.activeElement).toBe(field);
    fireEvent.keyDown(field, { key: "Escape", code: "Escape" });
    expect(document.activeElement).not.toBe(field);
    expect(field.value).toBe("Control+Alt+Space");
    expect(lastCapture()).toEqual({ command: "set_shortcut_capture", args: { active: false } });

    act(() => field.focus());
    fireEvent.keyDown(field, { key: "K", code: "KeyK", ctrlKey: true, shiftKey: true });
    expect(field.value).toBe("Control+Shift+K");
    expect(document.activeElement).not.toBe(field);
    // Not saved yet: the key caps still show the registered combination.
    expect(screen.getByText("Space")).toBeTruthy();
  });
});

describe("microphone list", () => {
  it.each<[string[], string, string[]]>([
    [["Desk mic", "Headset"], "", ["Desk mic", "Headset"]],
    [["Desk mic", "Headset"], "Headset", ["Desk mic", "Headset"]],
    [["Desk mic"], "USB mic (unplugged)", ["Desk mic", "USB mic (unplugged)"]],
    [[], "", []],
  ])("listed %j with %j chosen offers %j", (listed, current, offered) => {
    expect(microphoneChoices(listed, current)).toEqual(offered);
  });

  it("asks for the devices when the list gains focus and keeps a missing choice", async () => {
    const view = sampleView();
    await mount({
      get_state: { ...view, settings: { ...view.settings, microphone: "Old USB mic" } },
      list_microphones: ["Built-in microphone"],
    });
    const list = (await screen.findByLabelText(en.microphone)) as HTMLSelectElement;
    act(() => list.focus());
    await waitFor(() =>
      expect([...list.options].map((option) => option.textContent)).toEqual([
        en.defaultMic,
        "Built-in microphone",
        "Old USB mic",
      ]),
    );
    expect(list.value).toBe("Old USB mic");
  });
});

describe("setup card", () => {
  it("reports viewed and completed once per connection", async () => {
    await mount({ get_state: sampleView({ permissions: { microphone: "unknown" } }) });
    await screen.findByTestId("setup-card");
    await waitFor(() => expect(setupEvents()).toEqual(["setup_viewed"]));
    expect(screen.getByText(en.hideSetup)).toBeTruthy(); // not ready: details open

    act(() => core.emit("permission-state", { microphone: "granted", insertion: "available" }));
    await waitFor(() => expect(setupEvents()).toEqual(["setup_viewed", "setup_completed"]));
    expect(screen.getByText(en.reviewSetup)).toBeTruthy(); // ready: details closed
    act(() => core.emit("permission-state", { microphone: "unknown", insertion: "available" }));
    act(() => core.emit("permission-state", { microphone: "granted", insertion: "available" }));
    expect(setupEvents()).toHaveLength(2);

    const account = sampleView().account;
    act(() => core.emit("account-state", { ...account, connected: false }));
    act(() => core.emit("account-state", account));
    await waitFor(() =>
      expect(setupEvents()).toEqual([
        "setup_viewed",
        "setup_completed",
        "setup_viewed",
        "setup_completed",
      ]),
    );
  });

  it("tests the microphone, one action at a time, then looks at the permissions again", async () => {
    let finish!: (value: unknown) => void;
    await mount({
      get_state: sampleView({ permissions: { microphone: "unknown", insertion: "available" } }),
      request_microphone_permission: () => new Promise((resolve) => (finish = resolve)),
      get_permissions: { microphone: "granted", insertion: "available" },
    });
    fireEvent.click(await screen.findByRole("button", { name: en.testMicrophone }));
    expect(screen.getByRole("button", { name: en.checking })).toBeTruthy();
    expect((screen.getByRole("button", { name: en.useClipboard }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => finish(null));
    await waitFor(() => expect(screen.getByTestId("setup-badge").textContent).toBe(en.deviceReady));
    expect(core.called("get_permissions")).toBe(1);
  });

  it("switches to clipboard mode by saving only the output", async () => {
    const view = sampleView({ permissions: { microphone: "granted", insertion: "not_granted" } });
    const saved = { ...view.settings, ui_language: "en" };
    await mount({
      get_state: view,
      save_settings: (args: Record<string, unknown>) => args.settings,
    });
    // An unsaved edit elsewhere stays an edit.
    fireEvent.change(await screen.findByLabelText(en.mode), { target: { value: "toggle" } });
    fireEvent.click(screen.getByRole("button", { name: en.useClipboard }));
    await waitFor(() => expect(screen.getByTestId("setup-badge").textContent).toBe(en.deviceReady));
    const call = core.calls.find((c) => c.command === "save_settings");
    expect(call?.args).toEqual({ settings: { ...saved, output: "clipboard" } });
    expect((screen.getByLabelText(en.output) as HTMLSelectElement).value).toBe("clipboard");
    expect((screen.getByLabelText(en.mode) as HTMLSelectElement).value).toBe("toggle");
  });

  it("shows the managed note for a restricted microphone", async () => {
    await mount({ get_state: sampleView({ permissions: { microphone: "restricted" } }) });
    expect((await screen.findByTestId("microphone-badge")).textContent).toBe("Restricted by system");
    expect(screen.getByText(en.managedPermission).getAttribute("role")).toBe("status");
  });
});

describe("settings card", () => {
  it("switches the language before saving; a failed save keeps the edits", async () => {
    await mount({
      get_state: sampleView(),
      save_settings: failWith("Your settings could not be saved."),
    });
    fireEvent.change(await screen.findByLabelText(en.uiLanguage), { target: { value: "de" } });
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe(de.title);
    fireEvent.change(screen.getByLabelText(de.output), { target: { value: "manual" } });
    expect(screen.getByText(de.manualCopyHelp)).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: de.save }));
    expect((await screen.findByRole("alert")).textContent).toContain(
      "Your settings could not be saved.",
    );
    expect((screen.getByLabelText(de.output) as HTMLSelectElement).value).toBe("manual");
    expect((screen.getByLabelText(de.uiLanguage) as HTMLSelectElement).value).toBe("de");
  });

  it("a saved answer becomes both the edits and the saved settings, with a toast", async () => {
    await mount({
      get_state: sampleView(),
      save_settings: (args: Record<string, unknown>) => ({
        ...(args.settings as object),
        microphone: "",
      }),
    });
    fireEvent.click(await screen.findByLabelText(en.sounds));
    fireEvent.click(screen.getByRole("button", { name: en.save }));
    expect((await screen.findByTestId("toast")).textContent).toBe(en.saved);
    expect((screen.getByLabelText(en.sounds) as HTMLInputElement).checked).toBe(false);
  });

  it("locks every field while a dictation runs", async () => {
    await mount({ get_state: sampleView({ dictation: { phase: "recording" } }) });
    await screen.findByTestId("settings-card");
    for (const label of [en.shortcut, en.mode, en.output, en.language, en.microphone, en.sounds, en.autostart, en.uiLanguage]) {
      expect((screen.getByLabelText(label) as HTMLInputElement).disabled, label).toBe(true);
    }
    expect((screen.getByRole("button", { name: en.save }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("welcome card and open-settings", () => {
  it("waits for the browser while connecting", async () => {
    await mount({
      get_state: sampleView({
        account: { connected: false, connecting: true, quota: null, error: null },
      }),
    });
    const button = (await screen.findByTestId("connect")) as HTMLButtonElement;
    expect(button.textContent).toBe(en.browser);
    expect(button.disabled).toBe(true);
    act(() =>
      core.emit("account-state", {
        connected: false,
        connecting: false,
        quota: null,
        error: "Signing in was cancelled in the browser.",
      }),
    );
    expect(button.textContent).toBe(en.start);
    expect(button.disabled).toBe(false);
    expect(screen.getByRole("alert").textContent).toContain("Signing in was cancelled");
  });

  it.each([
    ["the setup card while setup is needed", { microphone: "unknown" }, "setup-card"],
    ["the settings card once ready", { microphone: "granted" }, "settings-card"],
  ])("focuses %s", async (_, permissions, id) => {
    await mount({ get_state: sampleView({ permissions }) });
    await screen.findByTestId("setup-card");
    act(() => core.emit("open-settings", null));
    expect(document.activeElement?.id).toBe(id);
  });
});

describe("Wayland desktop", () => {
  it("offers clipboard typing and the shortcut portal while the shortcut is unavailable", async () => {
    await mount({
      get_state: sampleView({
        wayland: true,
        permissions: { microphone: "unknown" },
        shortcut: { available: false, description: "Control+Alt+Space" },
      }),
    });
    expect(await screen.findByText(en.typingWayland)).toBeTruthy();
    expect(screen.getByTestId("typing-badge").textContent).toBe("Manual paste");
    expect(screen.getByText(en.portalPermissionBody)).toBeTruthy();
    expect(screen.getByText(en.wayland)).toBeTruthy();
    expect(screen.getByTestId("shortcut-unavailable").textContent).toBe(
      `${en.shortcutUnavailable} Control+Alt+Space`,
    );
    fireEvent.click(screen.getByRole("button", { name: en.enableShortcut }));
    await waitFor(() => expect(core.called("request_shortcut_permission")).toBe(1));
  });

  it("shows none of it on an X11 desktop", async () => {
    await mount({ get_state: sampleView({ permissions: { microphone: "unknown" } }) });
    expect(await screen.findByText(en.typingPermissionOther)).toBeTruthy();
    expect(screen.queryByText(en.portalPermissionBody)).toBeNull();
    expect(screen.queryByRole("button", { name: en.permission })).toBeNull();
  });
});
