// Commands run for the user: one at a time shows as busy, and the last failure's sentence stays
// on the error line until the next command starts.

import { useCallback, useState } from "react";

import { invoke } from "../bridge";
import type { CommandName } from "../commands";

export type RunCommand = (command: CommandName, args?: Record<string, unknown>) => Promise<unknown>;

export interface CommandRunner {
  /** Runs a command for a button: the answer (true when empty), or undefined after a failure. */
  run: RunCommand;
  busy: boolean;
  errorLine: string;
}

function sentence(reason: unknown): string {
  if (reason instanceof Error) {
    return reason.message;
  }
  return typeof reason === "string" ? reason : String(reason);
}

export function useCommandRunner(): CommandRunner {
  const [busy, setBusy] = useState(false);
  const [errorLine, setErrorLine] = useState("");

  const run = useCallback<RunCommand>(async (command, args = {}) => {
    setBusy(true);
    setErrorLine("");
    try {
      const answer = await invoke(command, args);
      setBusy(false);
      return answer ?? true;
    } catch (reason) {
      setBusy(false);
      setErrorLine(sentence(reason));
      return undefined;
    }
  }, []);

  return { run, busy, errorLine };
}

/** Runs a command whose failure nobody needs to see: the answer, or undefined. */
export async function housekeeping(
  command: CommandName,
  args: Record<string, unknown> = {},
): Promise<unknown> {
  try {
    return await invoke(command, args);
  } catch {
    return undefined;
  }
}
