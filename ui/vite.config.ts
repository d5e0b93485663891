import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The desktop program embeds dist/ and serves it from its own origin; during development it loads
// the pages from this server on 127.0.0.1:1420 instead.
export default defineConfig({
  plugins: [react()],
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
