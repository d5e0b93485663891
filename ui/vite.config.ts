import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";

// The stylesheet goes into the page itself: a stylesheet the page links to holds back its first
// paint until the file has come through the program's own scheme, and the loading view needs it.
function inlineStylesheets(): Plugin {
  return {
    name: "voxlet-inline-stylesheets",
    apply: "build",
    enforce: "post",
    generateBundle(_options, bundle) {
      const html = Object.values(bundle).find(
        (file) => file.type === "asset" && file.fileName.endsWith(".html"),
      );
      if (!html || html.type !== "asset") return;
      let page = String(html.source);
      for (const [name, file] of Object.entries(bundle)) {
        if (file.type !== "asset" || !name.endsWith(".css")) continue;
        const link = new RegExp(`<link rel="stylesheet"[^>]*href="/${name.replace(/[.]/g, "\\.")}"[^>]*>`);
        if (!link.test(page)) continue;
        const css = String(file.source).replaceAll("</style", "<\\/style");
        page = page.replace(link, () => `<style>${css}</style>`);
        delete bundle[name];
      }
      html.source = page;
    },
  };
}

// The pages are written against React's API and run on Preact's compatible layer, whose script
// is a tenth of the size: the web process parses and keeps less of it for each window. The unit
// tests resolve the same names, so they test the framework that ships.
export const reactOnPreact = [
  { find: /^react$/, replacement: "preact/compat" },
  { find: /^react-dom$/, replacement: "preact/compat" },
  { find: /^react-dom\/client$/, replacement: "preact/compat/client" },
  { find: /^react-dom\/test-utils$/, replacement: "preact/test-utils" },
  { find: /^react\/jsx-runtime$/, replacement: "preact/jsx-runtime" },
  { find: /^react\/jsx-dev-runtime$/, replacement: "preact/jsx-runtime" },
];

// The desktop program embeds dist/ and serves it from its own origin; during development it loads
// the pages from this server on 127.0.0.1:1420 instead.
export default defineConfig({
  plugins: [react(), inlineStylesheets()],
  resolve: { alias: reactOnPreact },
  clearScreen: false,
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // Inline modules would need a script-src hash; keep every script a file of our own origin.
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
  },
});
