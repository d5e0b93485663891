// The testing library's `act` for the page on Preact. React's own `act` waits, after an async
// callback, until the work that the callback's promises set going has settled, and only then
// renders; Preact's renders as soon as the callback's own promise resolves, before a command's
// answer has travelled through the bridge and the hooks. The microtasks are let run first, so
// the suites assert what they asserted on React.
import { act as preactAct } from "preact/test-utils";

// More than the deepest chain of awaits between a bridge answer and a state update.
const settlingTurns = 50;

async function settle(): Promise<void> {
  for (let turn = 0; turn < settlingTurns; turn++) {
    await Promise.resolve();
  }
}

export function act(callback: () => unknown): Promise<void> {
  return preactAct(() => {
    const result = callback();
    if (result !== null && typeof result === "object" && "then" in result) {
      return Promise.resolve(result).then(settle);
    }
    return undefined;
  });
}
