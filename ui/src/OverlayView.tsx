import type { Page } from "./useAppState";
import { phaseText } from "./phaseText";

export function OverlayView({ page }: { page: Page }) {
  const dictation = page.view?.dictation ?? { phase: "idle" as const };
  const detail =
    dictation.phase === "error"
      ? dictation.message
      : dictation.phase === "success"
        ? dictation.text
        : undefined;
  return (
    <button
      className={`overlay-bar ${dictation.phase}`}
      title="Open settings"
      onClick={() => void page.run("open_settings")}
    >
      <span className="overlay-phase" data-testid="phase">
        {phaseText(dictation.phase)}
      </span>
      {detail && <span className="overlay-detail">{detail}</span>}
    </button>
  );
}
