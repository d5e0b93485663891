import { permissionName, type TextTable } from "../texts";

const TONES: Record<string, string> = {
  granted: "good",
  available: "good",
  denied: "bad",
  restricted: "bad",
  unavailable: "bad",
  not_granted: "warn",
  not_determined: "warn",
};

export function toneOf(state: string): string {
  return Object.hasOwn(TONES, state) ? TONES[state]! : "neutral";
}

/** A permission state's name, coloured by how it stands. */
export function PermissionBadge({ t, state, testId }: { t: TextTable; state: string; testId: string }) {
  return (
    <span className={`badge badge-${toneOf(state)}`} data-testid={testId} data-state={state}>
      {permissionName(t, state)}
    </span>
  );
}
