// The setup card of the built page, in Debian's Chromium, as a Wayland session's core describes it:
// a scripted core behind the page's native bridge answers get_state with the session's ways. The
// card must say the ways in use, fit the window, and never contradict itself. Screenshots go to the
// artifacts folder.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { launchChromium, layoutFaults, screenshot, serveDist } from "./harness.mjs";

let server;
let chromium;

before(async () => {
  server = await serveDist();
  chromium = await launchChromium();
});

after(async () => {
  await chromium?.close();
  server?.close();
});

const noPortal =
  "This desktop offers no global shortcut to apps. Bind voxlet --start to a key press and voxlet --stop to its release in the desktop's keyboard settings.";

function state({ desktop, shortcut, language }) {
  return {
    settings: {
      shortcut: "Control+Alt+Space",
      mode: "hold",
      output: "insert",
      language: "auto",
      sounds: true,
      autostart: false,
      microphone: "",
      ui_language: language,
    },
    platform: "linux",
    wayland: true,
    desktop,
    version: "0.1.3",
    permissions: { microphone: "granted", insertion: "available", clipboard: "no_accessibility_permission" },
    release_channel: "preview",
    account: {
      connected: true,
      connecting: false,
      quota: { plan: "free", total_included_seconds: 3600, dictation_remaining_seconds: 3240 },
      error: null,
    },
    dictation: { phase: "idle" },
    shortcut,
    last: null,
    pending: null,
  };
}

const cases = [
  {
    name: "setup-wayland-wlroots-en",
    width: 880,
    view: state({
      desktop: { wayland: true, typing: "virtual_keyboard", clipboard: "data_control", shortcut: "command_line", focus: "same_window" },
      shortcut: { available: false, description: noPortal, wayland: true },
      language: "en",
    }),
    review: "Review device setup",
    expect: ["virtual keyboard", "bindsym --release Ctrl+Alt+space exec voxlet --stop"],
  },
  {
    name: "setup-wayland-gnome-de",
    width: 880,
    view: state({
      desktop: { wayland: true, typing: "remote_desktop", clipboard: "x11", shortcut: "portal", focus: "current_focus" },
      shortcut: { available: true, description: "Strg+Alt+Leertaste", wayland: true },
      language: "de",
    }),
    review: "Geräteeinrichtung öffnen",
    expect: ["Fernsteuerungs-Tastatur", "Strg+Alt+Leertaste"],
  },
  {
    name: "setup-wayland-no-typing-narrow",
    width: 420,
    view: state({
      desktop: { wayland: true, typing: "none", clipboard: "x11", shortcut: "command_line", focus: "current_focus" },
      shortcut: { available: false, description: noPortal, wayland: true },
      language: "en",
    }),
    review: "Review device setup",
    expect: ["Ctrl+V", "voxlet --start"],
  },
];

describe("setup card on a Wayland session", () => {
  for (const c of cases) {
    it(`${c.name}: names the ways in use and fits`, async () => {
      const context = await chromium.browser.newContext({ viewport: { width: c.width, height: 900 }, reducedMotion: "reduce" });
      await context.addInitScript((view) => {
        window.webkit = {
          messageHandlers: {
            voxlet: { postMessage: async ({ command }) => (command === "get_state" ? view : null) },
          },
        };
      }, c.view);
      const page = await context.newPage();
      const errors = [];
      page.on("pageerror", (error) => errors.push(error.message));
      await page.goto(server.url);
      await page.getByRole("button", { name: c.review }).click();
      const card = page.getByTestId("setup-card");
      for (const text of c.expect) {
        await card.getByText(text, { exact: false }).first().waitFor();
      }
      const typing = await page.getByTestId("typing-badge").getAttribute("data-state");
      const notes = (await page.getByTestId("typing-note").allTextContents()).join(" ");
      assert.equal(typing === "available", !/no app type|keine App in andere/.test(notes), "badge and note agree");
      assert.deepEqual(await layoutFaults(page), []);
      await card.scrollIntoViewIfNeeded();
      await screenshot(page, c.name);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});
