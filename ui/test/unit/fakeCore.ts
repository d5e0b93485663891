// A scripted core behind the page's native bridge: records every command and answers from a table.
import { vi } from "vitest";

export type Answer = unknown | ((args: Record<string, unknown>) => unknown);

export interface FakeCore {
  calls: Array<{ command: string; args: Record<string, unknown> }>;
  answers: Record<string, Answer>;
  emit(event: string, payload: unknown): void;
  called(command: string): number;
}

/** Installs the fake before the bridge module loads; failures are thrown as sentences. */
export function installFakeCore(answers: Record<string, Answer>): FakeCore {
  const core: FakeCore = {
    calls: [],
    answers,
    emit: (event, payload) => window.__voxletEvent?.(event, payload),
    called: (command) => core.calls.filter((call) => call.command === command).length,
  };
  window.webkit = {
    messageHandlers: {
      voxlet: {
        postMessage: vi.fn(async ({ command, args }) => {
          core.calls.push({ command, args });
          if (!(command in core.answers)) {
            return null;
          }
          const answer = core.answers[command];
          return typeof answer === "function" ? answer(args) : structuredClone(answer);
        }),
      },
    },
  };
  return core;
}

export function failWith(sentence: string) {
  return () => Promise.reject(new Error(sentence));
}
