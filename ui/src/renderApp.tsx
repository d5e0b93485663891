import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

import { App, type PageKind } from "./App";

export function renderApp(kind: PageKind) {
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <App kind={kind} />
    </StrictMode>,
  );
}
