import type { PageKind } from "./App";
import "./bridge";
import "./styles.css";

// One page serves both windows; the overlay loads it with the `overlay` query parameter.
const kind: PageKind = new URLSearchParams(window.location.search).has("overlay")
  ? "overlay"
  : "main";
document.documentElement.classList.add(kind === "overlay" ? "overlay-page" : "main-page");

// The bridge is ready once the page has loaded; the application's script is a file of its own,
// fetched and run after this one: run here, it would come ahead of the loading view's first paint.
setTimeout(() => void import("./renderApp").then(({ renderApp }) => renderApp(kind)));
