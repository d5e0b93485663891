// The record button held down: kept in a ref as well as in state, since pointer up and the
// capture loss that follows it arrive before React renders again, and only one of them may stop
// the dictation.

import { useCallback, useEffect, useRef, useState } from "react";

export interface Hold {
  holding: boolean;
  /** Starts holding the record button; false when it was held already. */
  startHolding: () => boolean;
  /** Ends holding the record button; false when it was not held. */
  endHolding: () => boolean;
}

/** `stop` ends the dictation when the window loses the release. */
export function useHold(stop: () => void): Hold {
  const [holding, setHolding] = useState(false);
  const held = useRef(false);

  const startHolding = useCallback(() => {
    if (held.current) {
      return false;
    }
    held.current = true;
    setHolding(true);
    return true;
  }, []);

  const endHolding = useCallback(() => {
    if (!held.current) {
      return false;
    }
    held.current = false;
    setHolding(false);
    return true;
  }, []);

  // A release the page never sees (the window lost focus) must not leave a hold recording.
  useEffect(() => {
    const onBlur = () => {
      if (endHolding()) {
        stop();
      }
    };
    window.addEventListener("blur", onBlur);
    return () => window.removeEventListener("blur", onBlur);
  }, [endHolding, stop]);

  return { holding, startHolding, endHolding };
}
