import type { Page } from "../usePage";
import type { StateView } from "../types";

export function SettingsCard({ page }: { page: Page; view: StateView }) {
  return (
    <section className="card settings-card" id="settings-card" tabIndex={-1}>
      <h2>{page.t.settings}</h2>
    </section>
  );
}
