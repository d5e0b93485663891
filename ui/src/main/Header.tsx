import { isActive, phaseOf, planKey } from "../derive";
import type { Page } from "../usePage";
import type { StateView } from "../types";

export function Header({ page, view }: { page: Page; view: StateView }) {
  const { t } = page;
  const version = typeof view.version === "string" && view.version ? view.version : "0.1.2";
  const tag = view.release_channel === "stable" ? "DESKTOP" : t.tag;
  const connected = view.account?.connected === true;
  const plan = planKey(view.account?.quota);
  return (
    <header className="header">
      <div className="brand">
        <span className="brand-mark" aria-hidden="true" />
        <span className="word-mark">Voxlet</span>
        <span className="brand-tag">
          {tag} · {version}
        </span>
      </div>
      {connected ? (
        <div className="header-account">
          <span className="plan" data-testid="plan">
            {plan ? t[plan] : "Connected"}
          </span>
          <button
            type="button"
            className="text-button"
            disabled={page.busy || isActive(phaseOf(view.dictation))}
            onClick={() => void page.run("sign_out")}
          >
            {t.signout}
          </button>
        </div>
      ) : (
        <span className="pill">{version}</span>
      )}
    </header>
  );
}
