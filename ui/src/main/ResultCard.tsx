import { deliveryLine, isActive, phaseOf } from "../derive";
import { CheckIcon, CopyIcon, ShieldIcon } from "../Icons";
import type { Page } from "../usePage";
import type { DictationSnapshot, StateView } from "../types";

export function ResultCard({
  page,
  view,
  last,
}: {
  page: Page;
  view: StateView;
  last: DictationSnapshot;
}) {
  const { t } = page;
  const billed = typeof last.billed_seconds === "number" ? last.billed_seconds : 0;
  const line = deliveryLine(last);
  const copy = async () => {
    if ((await page.run("copy_result")) !== undefined) {
      page.showToast("copied");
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
        <button type="button" className="primary" disabled={page.busy} onClick={() => void copy()}>
          <CopyIcon size={16} />
          {t.copy}
        </button>
        <button
          type="button"
          className="text-button"
          disabled={page.busy || isActive(phaseOf(view.dictation))}
          onClick={() => void page.run("clear_result")}
        >
          {t.clear}
        </button>
      </div>
      <p className="note">{t.noHistory}</p>
    </section>
  );
}
