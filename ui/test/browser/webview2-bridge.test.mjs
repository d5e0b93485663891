// The page over the Windows shell's channel, in Debian's Chromium: a stand-in window.chrome.webview
// written here answers the page's web messages as the WebView2 shell does ({id, ok, value|error})
// and sends events as {event, payload}. The state it answers with is the preview's own, so the
// page gets a whole, realistic state view.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { launchChromium, screenshot, serveDist } from "./harness.mjs";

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

async function previewState() {
  const page = await chromium.browser.newPage();
  await page.goto(server.url);
  const state = await page.evaluate(() => window.__voxletPreview.invoke("get_state"));
  await page.close();
  return state;
}

// Runs in the page before its own script. `answers` maps a command to the shell's answer
// ({ok: true, value} or {ok: false, error}); a command without one is never answered.
function installWebView2StandIn({ state, answers }) {
  const listeners = [];
  window.__posted = [];
  window.__sendToPage = (data) => {
    for (const listener of listeners) listener({ data });
  };
  window.chrome = {
    webview: {
      postMessage(message) {
        // WebView2 hands the shell a copy, never the page's own object.
        const copy = JSON.parse(JSON.stringify(message));
        window.__posted.push(copy);
        const answer = copy.command === "get_state" ? { ok: true, value: state } : answers[copy.command];
        if (answer) {
          setTimeout(() => window.__sendToPage({ id: copy.id, ...answer }), 0);
        }
      },
      addEventListener(type, listener) {
        if (type === "message") listeners.push(listener);
      },
    },
  };
}

async function openWithStandIn(answers, { query = "", width = 880, height = 740 } = {}) {
  const state = await previewState();
  const context = await chromium.browser.newContext({ locale: "en-US", viewport: { width, height } });
  await context.addInitScript(installWebView2StandIn, { state, answers });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(server.url + query);
  return { page, context, errors, state };
}

describe("the page over WebView2's web messages", () => {
  it("loads its state through the channel, not the preview, and shows a refusal unchanged", async () => {
    const refusal = "Could not open the browser for sign-in.";
    const { page, context, errors } = await openWithStandIn({
      start_login: { ok: false, error: refusal },
    });
    await page.getByTestId("connect").waitFor();
    assert.equal(await page.evaluate(() => window.__voxletPreview === undefined), true);
    assert.equal(await page.getByText("Interactive UI preview").count(), 0);

    await page.getByTestId("connect").click();
    await page.getByText(refusal).waitFor();
    const posted = await page.evaluate(() => window.__posted);
    const login = posted.find((message) => message.command === "start_login");
    assert.deepEqual(Object.keys(login).sort(), ["args", "command", "id"]);
    assert.deepEqual(login.args, {});
    // Every call has an id of its own, so answers cannot be mixed up.
    const ids = posted.map((message) => message.id);
    assert.equal(new Set(ids).size, ids.length);
    await screenshot(page, "webview2-main-refusal");
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("follows events, and ignores answers to no call and messages of another shape", async () => {
    const { page, context, errors, state } = await openWithStandIn({}, {
      query: "?overlay=1",
      width: 360,
      height: 76,
    });
    await page.locator(".overlay-bar").waitFor();
    await page.evaluate(() => {
      window.__sendToPage({ id: 9999, ok: true, value: "stray" });
      window.__sendToPage("a text message");
      window.__sendToPage(null);
      window.__sendToPage([1, 2]);
    });
    await page.evaluate(
      (dictation) => window.__sendToPage({ event: "dictation-state", payload: dictation }),
      { ...state.dictation, phase: "recording" },
    );
    await page.locator(".overlay-bar.recording").waitFor();
    await screenshot(page, "webview2-overlay-recording");
    assert.deepEqual(errors, []);
    await context.close();
  });
});
