import { MainView } from "./MainView";
import { OverlayView } from "./OverlayView";

export type PageKind = "main" | "overlay";

export function App({ kind }: { kind: PageKind }) {
  return kind === "overlay" ? <OverlayView /> : <MainView />;
}
