/** How a command reaches the core: resolves with its answer, rejects with its sentence. */
export interface Transport {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
}

export type Deliver = (name: string, payload: unknown) => void;
