import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

import { App, type PageKind } from "./App";
import "./styles.css";

// One page serves both windows; the overlay loads it with the `overlay` query parameter.
const kind: PageKind = new URLSearchParams(window.location.search).has("overlay")
  ? "overlay"
  : "main";
document.documentElement.classList.add(kind === "overlay" ? "overlay-page" : "main-page");

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App kind={kind} />
  </StrictMode>,
);
