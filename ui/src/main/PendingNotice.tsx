import type { RunCommand } from "../page/useCommandRunner";
import type { TextTable } from "../texts";

export function PendingNotice({
  t,
  run,
  busy,
  reload,
}: {
  t: TextTable;
  run: RunCommand;
  busy: boolean;
  reload: () => Promise<void>;
}) {
  return (
    <section className="notice pending-notice" data-testid="pending-notice">
      <p>{t.pending}</p>
      <div className="actions">
        <button
          type="button"
          className="primary"
          disabled={busy}
          onClick={() => void run("recover_result")}
        >
          {t.recover}
        </button>
        <button
          type="button"
          disabled={busy}
          onClick={() => {
            void run("discard_result").then((answer) => {
              if (answer !== undefined) {
                void reload();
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
