// The built page in preview mode, in Debian's Chromium: the main window's views in English, German
// and a narrow window, and the overlay's recording bar and manual copy view. Screenshots go to the
// artifacts folder.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { artifactPath, launchChromium, layoutFaults, screenshot, serveDist } from "./harness.mjs";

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

async function openPage({ locale = "en-US", width = 880, height = 740, query = "" } = {}) {
  const context = await chromium.browser.newContext({
    locale,
    viewport: { width, height },
    reducedMotion: "reduce",
  });
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: server.url });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("console", (message) => message.type() === "error" && errors.push(message.text()));
  await page.goto(server.url + query);
  return { page, context, errors };
}

async function connect(page, connectLabel, waitingLabel) {
  // The waiting state lasts 600 ms: note it as it happens rather than racing to look at it.
  await page.evaluate((label) => {
    window.__sawConnecting = false;
    new MutationObserver(() => {
      const button = document.querySelector("[data-testid=connect]");
      if (button?.textContent === label && button.disabled) {
        window.__sawConnecting = true;
      }
    }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  }, waitingLabel);
  await page.getByRole("button", { name: connectLabel }).click();
  await page.getByTestId("record-button").waitFor();
  assert.equal(await page.evaluate(() => window.__sawConnecting), true, "the button waited");
}

describe("main window in preview mode", () => {
  it("signs in, records in hold mode, shows and copies the result", async () => {
    const { page, context, errors } = await openPage();
    await page.getByText("Interactive UI preview").waitFor();
    await page.getByRole("heading", { name: "Your voice. Right here." }).waitFor();
    await screenshot(page, "main-en-welcome");

    await connect(page, "Connect & get started", "Continue in your browser…");
    assert.equal(await page.getByTestId("plan").textContent(), "Free");
    assert.match(await page.getByTestId("quota-remaining").textContent(), /^54m remaining$/);
    await screenshot(page, "main-en-connected");

    const record = page.getByTestId("record-button");
    await record.scrollIntoViewIfNeeded();
    const box = await record.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.getByRole("status").filter({ hasText: "Listening" }).waitFor();
    assert.equal(await record.getAttribute("aria-label"), "Stop & transcribe");
    await page.evaluate(() => window.__voxletEvent("audio-level", 0.2));
    await page.getByTestId("recording-time").waitFor();
    await screenshot(page, "main-en-recording");
    await page.mouse.up();
    await page.getByTestId("result-card").waitFor();
    assert.match(await page.getByTestId("delivery").textContent(), /Copy your text into the app/);
    await screenshot(page, "main-en-result");

    await page.getByRole("button", { name: "Copy text" }).click();
    await page.getByTestId("toast").filter({ hasText: "Copied" }).waitFor();
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.match(copied, /design review/);

    assert.deepEqual(await layoutFaults(page), []);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("records by keyboard: Space held on the focused record button", async () => {
    const { page, context } = await openPage();
    await connect(page, "Connect & get started", "Continue in your browser…");
    await page.getByTestId("record-button").focus();
    await page.keyboard.down(" ");
    await page.getByRole("status").filter({ hasText: "Listening" }).waitFor();
    await page.keyboard.up(" ");
    await page.getByTestId("result-card").waitFor();
    await context.close();
  });

  it("keeps the focus on the busy record button in toggle mode; a plain click toggles in hold mode", async () => {
    const { page, context, errors } = await openPage();
    await connect(page, "Connect & get started", "Continue in your browser…");
    await page.getByLabel("Recording mode").selectOption("toggle");
    const record = page.getByTestId("record-button");
    const recordFocused = () =>
      page.evaluate(() => document.activeElement?.getAttribute("data-testid") === "record-button");
    await record.focus();
    await page.keyboard.press("Enter");
    await page.getByRole("status").filter({ hasText: "Listening" }).waitFor();
    await page.keyboard.press("Enter");
    // Busy while transcribing: it looks and acts disabled, yet keeps the focus.
    await page.getByRole("status").filter({ hasText: "Turning words into text…" }).waitFor();
    assert.equal(await record.getAttribute("aria-disabled"), "true");
    assert.equal(await recordFocused(), true);
    await page.keyboard.press("Enter"); // refused
    await page.getByTestId("result-card").waitFor();
    assert.equal(await recordFocused(), true);
    assert.equal(await page.getByRole("status").filter({ hasText: "Your words are ready" }).count(), 1);

    // Assistive technology activates the button with a click and nothing before it.
    await page.getByLabel("Recording mode").selectOption("hold");
    await page.evaluate(() => window.__voxletPreview.invoke("clear_result"));
    await record.evaluate((button) => button.click());
    await page.getByRole("status").filter({ hasText: "Listening" }).waitFor();
    await record.evaluate((button) => button.click());
    await page.getByTestId("result-card").waitFor();
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("shows German texts for a German browser, uncut", async () => {
    const { page, context, errors } = await openPage({ locale: "de-DE" });
    await page.getByRole("heading", { name: "Deine Stimme. Direkt hier." }).waitFor();
    await connect(page, "Verbinden & loslegen", "Im Browser fortfahren…");
    assert.match(await page.getByTestId("quota-remaining").textContent(), /54m übrig/);
    const reset = await page.getByText(/^Zurückgesetzt am /).textContent();
    assert.match(reset, /^Zurückgesetzt am \d{1,2}\. \S+/);
    await screenshot(page, "main-de");
    assert.deepEqual(await layoutFaults(page), []);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("puts everything in one column in a narrow window", async () => {
    const { page, context } = await openPage({ width: 420, height: 900, locale: "de-DE" });
    await connect(page, "Verbinden & loslegen", "Im Browser fortfahren…");
    const main = await page.locator(".main-column").boundingBox();
    const settings = await page.locator("#settings-card").boundingBox();
    assert.ok(settings.y >= main.y + main.height, "the settings card sits below the main column");
    assert.ok(Math.abs(settings.width - main.width) < 2, "both take the full width");
    await screenshot(page, "main-narrow");
    assert.deepEqual(await layoutFaults(page), []);
    await context.close();
  });
});

describe("overlay in preview mode", () => {
  it("shows the recording bar, then holds a manual result until it is copied", async () => {
    const { page, context, errors } = await openPage({ width: 360, height: 76, query: "?overlay=1" });
    const preview = (command, args) =>
      page.evaluate(([c, a]) => window.__voxletPreview.invoke(c, a), [command, args]);
    await page.getByText("Ready when you are").waitFor();
    const settings = (await preview("get_state")).settings;
    await preview("save_settings", { settings: { ...settings, output: "manual" } });

    await preview("start_dictation");
    await page.getByText("Listening").waitFor();
    await page.evaluate(() => window.__voxletEvent("audio-level", 0.12));
    await screenshot(page, "overlay-recording");
    assert.deepEqual(await layoutFaults(page), []);

    await page.setViewportSize({ width: 360, height: 256 });
    await preview("stop_dictation");
    await page.getByTestId("manual-copy").waitFor();
    await screenshot(page, "overlay-manual-copy");
    assert.deepEqual(await layoutFaults(page), []);

    await page.getByRole("button", { name: "Copy text" }).click();
    await page.getByText("Ready when you are").waitFor();
    assert.match(await page.evaluate(() => navigator.clipboard.readText()), /design review/);

    // The bar's bold line is cut only where it is longer than its 200 pixels; the line of a
    // delivered text is not.
    await page.setViewportSize({ width: 360, height: 76 });
    await preview("save_settings", { settings: { ...settings, output: "clipboard" } });
    await preview("start_dictation");
    await page.getByText("Listening").waitFor();
    await preview("stop_dictation");
    await page.getByText("Your words are ready").waitFor();
    await screenshot(page, "overlay-success");
    const phase = page.getByTestId("phase");
    assert.ok(await phase.evaluate((element) => element.scrollWidth <= element.clientWidth));
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe("setup and settings in preview mode", () => {
  it("tests the microphone, switches to clipboard mode, records a shortcut and saves German", async () => {
    const { page, context, errors } = await openPage({ height: 1100 });
    await connect(page, "Connect & get started", "Continue in your browser…");
    const setup = page.getByTestId("setup-card");
    assert.equal(await page.getByTestId("setup-badge").textContent(), "Review setup");
    assert.equal(await page.getByTestId("microphone-badge").textContent(), "Not checked");
    await setup.screenshot({ path: `${await artifactPath("setup-not-ready")}` });

    await page.getByRole("button", { name: "Test microphone" }).click();
    // Ready now, so the details close; they open again on request.
    await page.getByTestId("setup-badge").filter({ hasText: "Ready" }).waitFor();
    await page.getByRole("button", { name: "Review device setup" }).click();
    assert.equal(await page.getByTestId("microphone-badge").textContent(), "Allowed");
    await page.getByRole("button", { name: "Use clipboard mode" }).click();
    await page.getByRole("button", { name: "Use clipboard mode" }).waitFor({ state: "detached" });
    assert.equal(await page.getByLabel("Where your words go").inputValue(), "clipboard");
    await setup.screenshot({ path: `${await artifactPath("setup-ready")}` });

    // A real key press in the shortcut field; the key caps follow only after saving.
    const field = page.getByLabel("Your shortcut");
    await field.click();
    assert.equal(await field.inputValue(), "Press your combination…");
    await page.keyboard.press("F12");
    assert.equal(await field.inputValue(), "Press your combination…", "no modifier, nothing");
    // The key labelled Z on a German keyboard sits where a US keyboard has Y.
    const cdp = await context.newCDPSession(page);
    const german = { key: "z", code: "KeyY", windowsVirtualKeyCode: 90, modifiers: 1 | 2 };
    await cdp.send("Input.dispatchKeyEvent", { type: "rawKeyDown", ...german });
    await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", ...german });
    assert.equal(await field.inputValue(), "Control+Alt+Z");
    await field.click();
    await page.keyboard.press("Control+Shift+K");
    assert.equal(await field.inputValue(), "Control+Shift+K");
    assert.notEqual(await page.evaluate(() => document.activeElement?.id), "setting-shortcut");
    await page.getByTestId("settings-card").screenshot({ path: await artifactPath("settings-en") });

    await page.getByLabel("App language").selectOption("de");
    await page.getByRole("heading", { name: "Deine Stimme. Direkt hier." }).waitFor();
    await page.getByRole("button", { name: "Einstellungen speichern" }).click();
    await page.getByTestId("toast").filter({ hasText: "Einstellungen gespeichert" }).waitFor();
    const caps = await page.locator(".key-caps kbd").allTextContents();
    assert.deepEqual(caps, ["Ctrl", "\u21e7", "K"]);
    const saved = await page.evaluate(() => window.__voxletPreview.invoke("get_state"));
    assert.equal(saved.settings.ui_language, "de");
    assert.equal(saved.settings.shortcut, "Control+Shift+K");
    assert.equal(saved.settings.output, "clipboard");
    await page.getByTestId("settings-card").screenshot({ path: await artifactPath("settings-de") });
    await screenshot(page, "main-de-settings-saved");
    assert.deepEqual(await layoutFaults(page), []);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("leads open-settings to the card that needs attention", async () => {
    const { page, context } = await openPage();
    await connect(page, "Connect & get started", "Continue in your browser…");
    const focused = (id) => page.waitForFunction((want) => document.activeElement?.id === want, id);
    await page.evaluate(() => window.__voxletPreview.invoke("open_settings"));
    await focused("setup-card");
    await page.getByRole("button", { name: "Test microphone" }).click();
    await page.getByTestId("setup-badge").filter({ hasText: "Ready" }).waitFor();
    await page.evaluate(() => window.__voxletPreview.invoke("open_settings"));
    await focused("settings-card");
    await context.close();
  });
});
