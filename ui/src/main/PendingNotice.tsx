import type { Page } from "../usePage";

export function PendingNotice({ page }: { page: Page }) {
  const { t } = page;
  return (
    <section className="notice pending-notice" data-testid="pending-notice">
      <p>{t.pending}</p>
      <div className="actions">
        <button
          type="button"
          className="primary"
          disabled={page.busy}
          onClick={() => void page.run("recover_result")}
        >
          {t.recover}
        </button>
        <button
          type="button"
          disabled={page.busy}
          onClick={() => {
            void page.run("discard_result").then((answer) => {
              if (answer !== undefined) {
                void page.reload();
              }
            });
          }}
        >
          {t.discard}
        </button>
      </div>
    </section>
  );
}
