#!/usr/bin/env python3
"""Cold start and memory of the desktop program: the time from launching the program to the main
page's first contentful paint, and the resident memory of all its processes (the program, the
WebKit web and network processes) a few seconds after start. Needs an X display (startup.sh
provides one).

Usage: startup.py BINARY [RUNS]
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e", "shell"))
import shell_e2e  # noqa: E402  (the end-to-end harness starts the program the same way)
from x11 import wait_for  # noqa: E402

FIRST_PAINT = """
    const paint = performance.getEntriesByType('paint')
        .find((entry) => entry.name === 'first-contentful-paint');
    return paint ? performance.timeOrigin + paint.startTime : null;
"""


def process_tree(root):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    found, pending = [], [root]
    while pending:
        pid = pending.pop()
        found.append(pid)
        pending.extend(children.get(pid, []))
    return found


def memory_kib(pid):
    """(RSS, PSS) in KiB of one process."""
    values = {}
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            name, _, rest = line.partition(":")
            if name in ("Rss", "Pss"):
                values[name] = int(rest.split()[0])
    return values.get("Rss", 0), values.get("Pss", 0)


def comm(pid):
    with open(f"/proc/{pid}/comm") as name:
        return name.read().strip()


def one_run():
    started = time.time()
    app = shell_e2e.App(automation=True)
    try:
        painted = wait_for(lambda: app.driver.execute(FIRST_PAINT), 20, "the first paint")
        time.sleep(3)  # let the page settle before memory is read
        memory = {}
        for pid in process_tree(app.process.pid):
            rss, pss = memory_kib(pid)
            name = comm(pid)
            total = memory.setdefault(name, [0, 0])
            total[0] += rss
            total[1] += pss
        return (painted / 1000.0 - started) * 1000.0, memory
    finally:
        app.stop()


def main():
    binary = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    shell_e2e.BINARY = os.path.abspath(binary)
    starts, memories = [], []
    for _ in range(runs):
        start, memory = one_run()
        starts.append(start)
        memories.append(memory)
        print(f"  run: first paint after {start:.0f} ms", flush=True)
    print(f"cold start to first contentful paint: median {statistics.median(starts):.0f} ms, "
          f"min {min(starts):.0f} ms, max {max(starts):.0f} ms ({runs} runs)")
    last = memories[-1]
    print("resident memory after start (last run), KiB:")
    for name, (rss, pss) in sorted(last.items()):
        print(f"  {name:24} RSS {rss:8d}   PSS {pss:8d}")
    print(f"  {'all processes':24} RSS {sum(v[0] for v in last.values()):8d}   "
          f"PSS {sum(v[1] for v in last.values()):8d}")


if __name__ == "__main__":
    main()
