import type { Page } from "../usePage";
import type { StateView } from "../types";

export function WelcomeCard({ page, view }: { page: Page; view: StateView }) {
  const { t } = page;
  const connecting = view.account?.connecting === true;
  return (
    <section className="card welcome-card" data-testid="welcome-card">
      <h2>{t.setup}</h2>
      <button
        type="button"
        className="primary wide"
        disabled={page.busy || connecting}
        onClick={() => void page.run("start_login")}
      >
        {connecting ? t.browser : t.start}
      </button>
    </section>
  );
}
