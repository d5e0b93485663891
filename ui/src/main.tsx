import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

import { MainView } from "./MainView";
import { OverlayView } from "./OverlayView";
import { useAppState } from "./useAppState";
import "./styles.css";

// One page serves both windows; the overlay loads it with the `overlay` query parameter.
const isOverlay = new URLSearchParams(window.location.search).has("overlay");
document.documentElement.classList.add(isOverlay ? "overlay-page" : "main-page");

function App() {
  const page = useAppState();
  return isOverlay ? <OverlayView page={page} /> : <MainView page={page} />;
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
