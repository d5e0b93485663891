import type { Page } from "../usePage";
import type { StateView } from "../types";

export function SetupCard({ page }: { page: Page; view: StateView }) {
  return (
    <section className="card setup-card" id="setup-card" tabIndex={-1}>
      <h2>{page.t.deviceSetup}</h2>
    </section>
  );
}
