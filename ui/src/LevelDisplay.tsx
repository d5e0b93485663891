import type { CSSProperties } from "react";

import { levelBars } from "./derive";

export type LevelMode = "flat" | "active" | "thinking";

/** 29 bars that follow the microphone's level, or breathe while the words are being worked on. */
export function LevelDisplay({ level, mode }: { level: number; mode: LevelMode }) {
  const heights = levelBars(mode === "active" ? level : 0, mode === "active");
  return (
    <div className={`level level-${mode}`} aria-hidden="true" data-testid="level">
      {heights.map((height, i) => (
        <span
          key={i}
          className="level-bar"
          style={
            {
              height: mode === "thinking" ? undefined : `${height}px`,
              animationDelay: mode === "thinking" ? `${(0.045 * i).toFixed(3)}s` : undefined,
            } as CSSProperties
          }
        />
      ))}
    </div>
  );
}
