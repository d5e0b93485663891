import { MainView } from "./MainView";
import { OverlayView } from "./OverlayView";
import { usePage, type PageKind } from "./usePage";

export function App({ kind }: { kind: PageKind }) {
  const page = usePage(kind);
  return kind === "overlay" ? <OverlayView page={page} /> : <MainView page={page} />;
}
