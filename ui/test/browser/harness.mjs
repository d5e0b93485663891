// Serves the built page (ui/dist) on the loopback address and starts Debian's Chromium through
// playwright-core; never a downloaded browser.
import { createServer } from "node:http";
import { mkdirSync, readFileSync, statSync } from "node:fs";
import { extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { chromium } from "playwright-core";

const here = fileURLToPath(new URL(".", import.meta.url));
const DIST = resolve(here, "../../dist");
export const ARTIFACTS = resolve(
  process.env.VOXLET_UI_ARTIFACTS ?? resolve(here, "../../../build/ui-artifacts"),
);
const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".png": "image/png",
};

export async function serveDist() {
  statSync(join(DIST, "index.html")); // a clear failure when the page was not built
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname));
    if (path === "/favicon.ico") {
      response.writeHead(204).end(); // the browser asks on its own; the page has no icon
      return;
    }
    const file = join(DIST, path === "/" ? "index.html" : path);
    if (!file.startsWith(DIST)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = readFileSync(file);
      response.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

// playwright-core gives every launch a fresh, temporary profile folder of its own (it refuses a
// --user-data-dir argument), so no state carries over between runs.
export async function launchChromium() {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  return { browser, close: () => browser.close() };
}

export async function artifactPath(name) {
  mkdirSync(ARTIFACTS, { recursive: true });
  return join(ARTIFACTS, `${name}.png`);
}

export async function screenshot(page, name) {
  await page.screenshot({ path: await artifactPath(name), fullPage: true });
}

/** Elements whose text is cut or sticks out of their box, and a page wider than the window. */
export async function layoutFaults(page) {
  return page.evaluate(() => {
    const faults = [];
    if (document.documentElement.scrollWidth > window.innerWidth + 1) {
      faults.push(`page is ${document.documentElement.scrollWidth}px wide`);
    }
    for (const element of document.querySelectorAll("button, h1, h2, h3, p, label, span, kbd")) {
      const style = getComputedStyle(element);
      if (style.textOverflow === "ellipsis") {
        continue; // cut on purpose
      }
      if (element.scrollWidth > element.clientWidth + 1 && style.overflow !== "visible") {
        faults.push(`${element.tagName} "${element.textContent.slice(0, 40)}" is cut`);
      }
      const box = element.getBoundingClientRect();
      if (box.width > 0 && (box.right > window.innerWidth + 1 || box.left < -1)) {
        faults.push(`${element.tagName} "${element.textContent.slice(0, 40)}" sticks out`);
      }
    }
    return faults;
  });
}
