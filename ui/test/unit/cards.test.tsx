import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { microphoneChoices } from "../../src/cards/SettingsCard";
import { combinationOf, type KeyPress } from "../../src/cards/shortcutCapture";
import { swayCombination } from "../../src/cards/desktopPaths";
import { setupReady } from "../../src/cards/setupReadiness";
import { linuxTexts } from "../../src/linuxTexts";
import { de, en } from "../../src/textTables";
import type { DesktopPaths, StateView } from "../../src/types";
import { waylandTexts } from "../../src/waylandTexts";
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
  const ctrlAlt = { ctrlKey: true, altKey: true };
  // Key and code as a browser reports them on each layout; the letter saved is the one the user's
  // layout puts on the key, since the X11 grab looks that letter up in the current layout.
  it.each<[string, string, KeyPress, string | null]>([
    ["US", "Control+Shift+K", press("KeyK", "K", { ctrlKey: true, shiftKey: true }), "Control+Shift+K"],
    ["US", "F13 alone", press("F13", "F13"), null],
    ["US", "Control+F12", press("F12", "F12", { ctrlKey: true }), "Control+F12"],
    ["US", "Control+Tab", press("Tab", "Tab", { ctrlKey: true }), null],
    ["US", "Control alone", press("ControlLeft", "Control", { ctrlKey: true }), null],
    ["US", "Super alone", press("MetaLeft", "Meta", { metaKey: true }), null],
    ["US", "Control+Alt+Space", press("Space", " ", ctrlAlt), "Control+Alt+Space"],
    ["US", "Shift turns 1 into !", press("Digit1", "!", { ctrlKey: true, shiftKey: true }), "Control+Shift+1"],
    ["US", "an arrow", press("ArrowLeft", "ArrowLeft", { shiftKey: true, ctrlKey: true }), "Control+Shift+ArrowLeft"],
    ["US", "a key the shortcut cannot use", press("Semicolon", ";", { ctrlKey: true }), null],
    ["US", "a numpad digit", press("Numpad4", "4", { ctrlKey: true }), null],
    ["US", "an unidentified key keeps its position", press("KeyJ", "Unidentified", { ctrlKey: true }), "Control+J"],
    ["German", "the key labelled Z", press("KeyY", "z", ctrlAlt), "Control+Alt+Z"],
    ["German", "the key labelled Y", press("KeyZ", "y", ctrlAlt), "Control+Alt+Y"],
    ["German", "all modifiers, Shift+7 is /", press("Digit7", "/", { shiftKey: true, altKey: true, ctrlKey: true, metaKey: true }), "Command+Control+Alt+Shift+7"],
    ["German", "ö has no name the shortcut knows", press("Semicolon", "ö", ctrlAlt), null],
    ["German", "the dead circumflex", press("Backquote", "Dead", ctrlAlt), null],
    ["French", "the key labelled A", press("KeyQ", "a", ctrlAlt), "Control+Alt+A"],
    ["French", "the key labelled Q", press("KeyA", "q", ctrlAlt), "Control+Alt+Q"],
    ["French", "the key labelled M", press("Semicolon", "m", ctrlAlt), "Control+Alt+M"],
    ["French", "the key labelled Z", press("KeyW", "z", ctrlAlt), "Control+Alt+Z"],
    ["French", "the comma on the US M key is no M", press("KeyM", ",", ctrlAlt), null],
    ["French", "& is the 1 key", press("Digit1", "&", ctrlAlt), "Control+Alt+1"],
    ["French", "é is the 2 key", press("Digit2", "é", ctrlAlt), "Control+Alt+2"],
    ["French", "the dead circumflex", press("BracketLeft", "Dead", ctrlAlt), null],
    ["Russian beside US", "я is the Z key", press("KeyZ", "я", ctrlAlt), "Control+Alt+Z"],
  ])("%s layout: %s", (_, __, keyPress, combination) => {
    expect(combinationOf(keyPress, "linux")).toBe(combination);
  });

  // Where Alt picks a key's third character the character says nothing about the key.
  it.each<[string, KeyPress, string | null]>([
    ["windows", press("KeyQ", "@", ctrlAlt), "Control+Alt+Q"],
    ["macos", press("KeyE", "Dead", { altKey: true, ctrlKey: true }), "Control+Alt+E"],
    ["macos", press("KeyA", "å", { altKey: true, ctrlKey: true }), "Control+Alt+A"],
    ["linux", press("KeyA", "å", { altKey: true, ctrlKey: true }), null],
  ])("on %s Alt with %j", (platform, keyPress, combination) => {
    expect(combinationOf(keyPress, platform)).toBe(combination);
  });

  it("records in the field with the global shortcut suspended, and Escape keeps the old one", async () => {
    await mount({ get_state: sampleView() });
    const field = (await screen.findByLabelText(en.shortcut)) as HTMLInputElement;
    expect(field.value).toBe("Control+Alt+Space");
    // The field tells how to leave it, to a screen reader as well.
    expect(field.getAttribute("aria-describedby")).toBeTruthy();
    expect(document.getElementById(field.getAttribute("aria-describedby")!)?.textContent).toBe(
      en.captureHint,
    );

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

    // The key labelled Z on a German keyboard, where a US keyboard has Y.
    act(() => field.focus());
    fireEvent.keyDown(field, { key: "z", code: "KeyY", ctrlKey: true, altKey: true });
    expect(field.value).toBe("Control+Alt+Z");
    expect(document.activeElement).not.toBe(field);
    // Not saved yet: the key caps still show the registered combination.
    expect(screen.getByText("Space")).toBeTruthy();
  });

  it("names the Super key Super on Linux and keeps the command sign elsewhere", async () => {
    const withSuper = (platform: string) => {
      const view = sampleView({ platform, shortcut: { available: true, description: "Command+Alt+K" } });
      return { ...view, settings: { ...view.settings, shortcut: "Command+Alt+K" } };
    };
    await mount({ get_state: withSuper("linux") });
    expect(((await screen.findByLabelText(en.shortcut)) as HTMLInputElement).value).toBe("Super+Alt+K");
    expect([...document.querySelectorAll(".key-caps kbd")].map((cap) => cap.textContent)).toEqual(["Super", "Alt", "K"]);
    expect(screen.getByRole("img", { name: "Super+Alt+K" })).toBeTruthy();
    cleanup();

    await mount({ get_state: withSuper("windows") });
    expect(((await screen.findByLabelText(en.shortcut)) as HTMLInputElement).value).toBe("Command+Alt+K");
    expect([...document.querySelectorAll(".key-caps kbd")].map((cap) => cap.textContent)).toEqual(["\u2318", "Alt", "K"]);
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

describe("texts for the desktop", () => {
  const coreSentence =
    "Global shortcuts are not available on Wayland. In your desktop's keyboard settings, bind a shortcut to the command voxlet --toggle.";
  // What this core sends on a Wayland session: typing "available" and the shortcut unavailable.
  const waylandView = (ui_language: string) => {
    const view = sampleView({
      wayland: true,
      permissions: { microphone: "unknown", insertion: "available" },
      shortcut: { available: false, description: coreSentence, wayland: true },
    });
    return { ...view, settings: { ...view.settings, ui_language } };
  };

  it.each([
    ["en", linuxTexts.en, en],
    ["de", linuxTexts.de, de],
  ])("on a Linux Wayland session (%s) say what works there, never beside an Available badge", async (language, linux, table) => {
    await mount({ get_state: waylandView(language) });
    expect(await screen.findByText(linux.typingWayland)).toBeTruthy();
    expect(screen.getByTestId("typing-badge").textContent).toBe(table.permissionStates.manual);
    expect(screen.queryByText(table.permissionStates.available)).toBeNull();
    expect(screen.getByText(linux.portalPermissionBody)).toBeTruthy();
    expect(screen.getByText(linux.clipboardPermissionBody)).toBeTruthy();
    expect(screen.getByText(linux.wayland)).toBeTruthy();
    expect(screen.getByTestId("shortcut-unavailable").textContent).toBe(
      `${table.shortcutUnavailable} ${coreSentence}`,
    );
    // No dialog exists to approve a shortcut on this desktop, so no button pretends to open one.
    expect(screen.queryByRole("button", { name: table.enableShortcut })).toBeNull();
    expect(document.body.textContent).not.toMatch(/Windows|macOS|⌘/);
  });

  it("on Linux X11 say what typing does there, with no word of other systems", async () => {
    await mount({ get_state: sampleView({ permissions: { microphone: "unknown", insertion: "available" } }) });
    expect(await screen.findByText(linuxTexts.en.typingPermissionOther)).toBeTruthy();
    expect(screen.getByText(linuxTexts.en.clipboardPermissionBody)).toBeTruthy();
    expect(screen.getByTestId("typing-badge").textContent).toBe("Available");
    expect(screen.queryByText(linuxTexts.en.portalPermissionBody)).toBeNull();
    expect(screen.queryByText(linuxTexts.en.wayland)).toBeNull();
    expect(screen.queryByRole("button", { name: en.permission })).toBeNull();
    expect(document.body.textContent).not.toMatch(/Windows|macOS/);
  });

  it("keeps the texts written for Windows there", async () => {
    await mount({ get_state: sampleView({ platform: "windows", permissions: { microphone: "unknown" } }) });
    expect(await screen.findByText(en.typingPermissionOther)).toBeTruthy();
    expect(screen.getByText(en.clipboardPermissionBody)).toBeTruthy();
    expect(document.body.textContent).not.toMatch(/X11|Wayland|voxlet --/);
  });

  it("offers Windows' microphone settings when the microphone is blocked there, and not on Linux", async () => {
    const blocked = { microphone: "unavailable", insertion: "available" };
    await mount({ get_state: sampleView({ platform: "windows", permissions: blocked }) });
    fireEvent.click(await screen.findByRole("button", { name: en.permission }));
    await waitFor(() =>
      expect(core.calls).toContainEqual({ command: "open_page", args: { page: "microphone" } }),
    );
    cleanup();
    await mount({ get_state: sampleView({ platform: "linux", permissions: blocked }) });
    await screen.findByText(linuxTexts.en.typingPermissionOther);
    expect(screen.queryByRole("button", { name: en.permission })).toBeNull();
  });
});

describe("the desktop's ways on a Wayland session", () => {
  const noPortal =
    "This desktop offers no global shortcut to apps. Bind voxlet --start to a key press and voxlet --stop to its release in the desktop's keyboard settings.";
  const wlroots: DesktopPaths = {
    wayland: true,
    typing: "virtual_keyboard",
    clipboard: "data_control",
    shortcut: "command_line",
    focus: "current_focus",
  };
  const gnome: DesktopPaths = { ...wlroots, typing: "remote_desktop", clipboard: "x11", shortcut: "portal" };
  const view = (desktop: DesktopPaths, shortcut: StateView["shortcut"], ui_language = "en") => {
    const sample = sampleView({ wayland: true, desktop, shortcut });
    return { ...sample, settings: { ...sample.settings, ui_language } };
  };
  // The card is closed once the set-up is ready; the user opens it to see the details.
  const mountOpen = async (state: StateView, table = en) => {
    await mount({ get_state: state });
    fireEvent.click(await screen.findByRole("button", { name: table.reviewSetup }));
  };
  // Every text that says typing cannot happen, in both languages.
  const noTyping = [
    en.typingWayland,
    de.typingWayland,
    linuxTexts.en.typingWayland,
    linuxTexts.de.typingWayland,
    linuxTexts.en.wayland,
    linuxTexts.de.wayland,
  ];

  it.each<[string, StateView, "en" | "de", string, string[]]>([
    [
      "wlroots: the virtual keyboard, and the command line bound by the desktop",
      view(wlroots, { available: false, description: noPortal, wayland: true }),
      "en",
      "available",
      [waylandTexts.en.typingVirtualKeyboard, waylandTexts.en.focusAtDelivery],
    ],
    [
      "GNOME: the remote-desktop keyboard and the bound portal shortcut, in German",
      view(gnome, { available: true, description: "Strg+Alt+Leertaste", wayland: true }, "de"),
      "de",
      "available",
      [waylandTexts.de.typingRemoteDesktop, waylandTexts.de.focusAtDelivery],
    ],
    [
      "no way to type: the clipboard, said as such",
      view({ ...gnome, typing: "none" }, { available: false, description: "Waiting for the desktop to bind the shortcut.", wayland: true }),
      "en",
      "manual",
      [waylandTexts.en.typingNone],
    ],
  ])("%s", async (_, state, language, typing, notes) => {
    const table = language === "de" ? de : en;
    await mountOpen(state, table);
    const badge = await screen.findByTestId("typing-badge");
    expect(badge.getAttribute("data-state")).toBe(typing);
    expect(badge.textContent).toBe(table.permissionStates[typing as "available" | "manual"]);
    expect(screen.getAllByTestId("typing-note").map((note) => note.textContent)).toEqual(notes);
    // Never a typing badge that says one thing beside a note that says the other.
    for (const text of noTyping) {
      expect(document.body.textContent).not.toContain(text);
    }
    expect(document.body.textContent).not.toContain("voxlet --toggle");
    expect(document.body.textContent).not.toMatch(/Windows|macOS|⌘/);
  });

  it("without the shortcut portal shows the ready bindings for press and release", async () => {
    await mountOpen(view(wlroots, { available: false, description: noPortal, wayland: true }));
    const row = await screen.findByTestId("shortcut-path");
    expect(row.getAttribute("data-path")).toBe("command_line");
    expect(row.textContent).toContain("voxlet --start");
    expect(row.textContent).toContain("voxlet --stop");
    expect(screen.getByTestId("sway-bindings").textContent).toBe(
      'bindsym --no-repeat Ctrl+Alt+space exec voxlet --start\nbindsym --release Ctrl+Alt+space exec voxlet --stop',
    );
    expect(screen.getByTestId("shortcut-unavailable").textContent).toBe(`${en.shortcutUnavailable} ${noPortal}`);
  });

  it.each<["en" | "de", string, string]>([
    ["en", "Control+Alt+Space", "Name: Voxlet\nCommand: voxlet --toggle\nShortcut: Ctrl+Alt+Space"],
    ["de", "Command+Shift+ArrowUp", "Name: Voxlet\nBefehl: voxlet --toggle\nTastenkürzel: Super+Shift+Up"],
    ["en", "Control+Alt+F12", "Name: Voxlet\nCommand: voxlet --toggle\nShortcut: Ctrl+Alt+F12"],
  ])("GNOME without the shortcut portal (%s, %s): its custom shortcut, toggled by one press", async (language, shortcut, lines) => {
    const gnomeSentence =
      "GNOME before version 48 lets no app listen for a shortcut. Add a custom shortcut that runs voxlet --toggle in GNOME's keyboard settings.";
    const state = view({ ...gnome, shortcut: "gnome_custom_shortcut" }, { available: false, description: gnomeSentence, wayland: true }, language);
    await mountOpen({ ...state, settings: { ...state.settings, shortcut } }, language === "de" ? de : en);
    const row = await screen.findByTestId("shortcut-path");
    expect(row.getAttribute("data-path")).toBe("gnome_custom_shortcut");
    expect(row.textContent).toContain(waylandTexts[language].shortcutGnome);
    expect(screen.getByTestId("gnome-custom-shortcut").textContent).toBe(lines);
    // A press-only shortcut cannot run the release's command, nor is sway's configuration any use.
    expect(row.textContent).not.toContain("voxlet --stop");
    expect(screen.queryByTestId("sway-bindings")).toBeNull();
  });

  it.each<[string, StateView["shortcut"], string, string]>([
    ["bound: the keys as the desktop names them", { available: true, description: "Ctrl+Alt+Space", wayland: true }, "available", "Ctrl+Alt+Space"],
    [
      "refused: why",
      { available: false, description: "The shortcut was not allowed in the desktop's dialog.", wayland: true },
      "not_granted",
      "The shortcut was not allowed in the desktop's dialog.",
    ],
    [
      "not answered yet",
      { available: false, description: "Waiting for the desktop to bind the shortcut.", wayland: true },
      "not_granted",
      "Waiting for the desktop to bind the shortcut.",
    ],
  ])("through the shortcut portal, %s", async (_, shortcut, badge, trigger) => {
    await mountOpen(view(gnome, shortcut));
    const row = await screen.findByTestId("shortcut-path");
    expect(row.getAttribute("data-path")).toBe("portal");
    expect(screen.getByTestId("shortcut-badge").getAttribute("data-state")).toBe(badge);
    expect(screen.getByTestId("shortcut-trigger").textContent).toBe(trigger);
    expect(screen.queryByTestId("sway-bindings")).toBeNull();
    expect(screen.queryByTestId("shortcut-unavailable") !== null).toBe(!shortcut.available);
  });

  it.each([
    ["Control+Alt+Space", "Ctrl+Alt+space"],
    ["Command+Shift+D", "Mod4+Shift+d"],
    ["Alt+F9", "Alt+F9"],
    ["Control+ArrowUp", "Ctrl+Up"],
    ["Control+Alt+7", "Ctrl+Alt+7"],
  ])("writes %s for sway as %s", (combination, sway) => {
    expect(swayCombination(combination)).toBe(sway);
  });
});
