import { deliveryLine, isActive, phaseOf } from "../derive";
import { CheckIcon, CopyIcon, ShieldIcon } from "../Icons";
import type { RunCommand } from "../page/useCommandRunner";
import type { TextKey, TextTable } from "../texts";
import type { DictationSnapshot, StateView } from "../types";

export function ResultCard({
  t,
  view,
  last,
  run,
  busy,
  patchSnapshot,
  showToast,
}: {
  t: TextTable;
  view: StateView;
  last: DictationSnapshot;
  run: RunCommand;
  busy: boolean;
  patchSnapshot: (change: Partial<StateView>) => void;
  showToast: (key: TextKey) => void;
}) {
  const billed = typeof last.billed_seconds === "number" ? last.billed_seconds : 0;
  const line = deliveryLine(last);
  const copy = async () => {
    if ((await run("copy_result")) !== undefined) {
      showToast("copied");
    }
  };
  // The card goes as soon as the core has let the result go, before any event says so.
  const clear = async () => {
    if ((await run("clear_result")) !== undefined) {
      patchSnapshot({ last: null });
    }
  };
  return (
    <section className="card result-card" aria-label={t.last} data-testid="result-card">
      <div className="card-heading">
        <h2>{t.last}</h2>
        <span className="muted">{billed}s</span>
      </div>
      <p className="result-text" dir="auto" data-testid="result-text">
        {last.text}
      </p>
      <p className={`delivery delivery-${line.icon}`} data-testid="delivery">
        {line.icon === "check" ? <CheckIcon size={16} /> : <ShieldIcon size={16} />}
        <span>{t[line.key]}</span>
      </p>
      <div className="actions">
        <button type="button" className="primary" disabled={busy} onClick={() => void copy()}>
          <CopyIcon size={16} />
          {t.copy}
        </button>
        <button
          type="button"
          className="text-button"
          disabled={busy || isActive(phaseOf(view.dictation))}
          onClick={() => void clear()}
        >
          {t.clear}
        </button>
      </div>
      <p className="note">{t.noHistory}</p>
    </section>
  );
}
