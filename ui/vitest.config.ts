import { defineConfig } from "vitest/config";

import { reactOnPreact } from "./vite.config";

export default defineConfig({
  resolve: {
    alias: [
      { find: /^react-dom\/test-utils$/, replacement: new URL("./test/unit/settlingAct.ts", import.meta.url).pathname },
      ...reactOnPreact,
    ],
    // The testing library's module build, whose imports the aliases reach.
    mainFields: ["module", "main"],
  },
  test: {
    environment: "jsdom",
    include: ["test/unit/**/*.test.{ts,tsx}"],
    restoreMocks: true,
    // The testing library is processed like the page's own sources, so its React names resolve
    // to the framework the page ships with.
    server: { deps: { inline: ["@testing-library/react"] } },
  },
});
