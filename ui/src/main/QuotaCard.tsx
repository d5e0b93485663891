import { allowancePercent, formatRemaining, isActive, phaseOf, remainingSeconds } from "../derive";
import { formatResetDate, type TextTable } from "../texts";
import type { RunCommand } from "../page/useCommandRunner";
import type { Quota, StateView } from "../types";

export function QuotaCard({
  t,
  view,
  quota,
  language,
  run,
}: {
  t: TextTable;
  view: StateView;
  quota: Quota;
  language: string;
  run: RunCommand;
}) {
  const percent = allowancePercent(quota);
  return (
    <section className="card quota-card" aria-label={t.quota} data-testid="quota-card">
      <div className="card-heading">
        <h2>{t.quota}</h2>
        <span className="quota-remaining" data-testid="quota-remaining">
          <strong>{formatRemaining(remainingSeconds(quota))}</strong> {t.remaining}
        </span>
      </div>
      <div
        className="quota-bar"
        role="progressbar"
        aria-label={t.quota}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={Math.round(percent)}
      >
        <span className="quota-fill" style={{ width: `${percent}%` }} />
      </div>
      <p className="note">{t.shared}</p>
      <p className="note">
        {t.reset} {formatResetDate(quota.reset_at, language)}
      </p>
      {quota.dictation_available === false && !isActive(phaseOf(view.dictation)) && (
        <div className="service-note">
          <p>{t.service}</p>
          <button type="button" className="text-button" onClick={() => void run("refresh_quota")}>
            {t.refresh}
          </button>
        </div>
      )}
    </section>
  );
}
