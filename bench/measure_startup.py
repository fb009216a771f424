#!/usr/bin/python3
"""Runs two programs alternately with VESTRANA_BENCH_FIRST_FRAME=1 and compares
their time from exec to first rendered frame and their peak resident memory.

Each program prints "first-frame-ns <steady clock>" at its first frame swap and
quits; the clock is CLOCK_MONOTONIC, the same one time.monotonic_ns() reads.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

GOAL = 1.5
TIMEOUT_S = 30


def run_once(binary, env):
    start = time.monotonic_ns()
    proc = subprocess.Popen([binary], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    watchdog = threading.Timer(TIMEOUT_S, proc.kill)
    watchdog.start()
    out = proc.stdout.read().decode(errors="replace")
    proc.stdout.close()
    # wait4 rather than Popen.wait: it also returns the child's peak RSS.
    _, status, usage = os.wait4(proc.pid, 0)
    watchdog.cancel()
    proc.returncode = os.waitstatus_to_exitcode(status)
    stamps = [line.split()[1] for line in out.splitlines() if line.startswith("first-frame-ns ")]
    if proc.returncode != 0 or not stamps:
        raise RuntimeError(f"{binary} exited with {proc.returncode} without a first frame")
    return (int(stamps[0]) - start) / 1e6, usage.ru_maxrss / 1024.0


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--goal", type=float, default=GOAL, help="largest ratio that passes")
    parser.add_argument("--journal", help="a journal file the app starts with (copied in before the runs)")
    parser.add_argument("app")
    parser.add_argument("baseline")
    args = parser.parse_args()

    home = tempfile.mkdtemp(prefix="vestrana-bench-")
    try:
        env = dict(os.environ, VESTRANA_BENCH_FIRST_FRAME="1", QT_QPA_PLATFORM="xcb", HOME=home,
                   XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"))
        if args.journal:
            os.makedirs(os.path.join(home, "data", "vestrana"), exist_ok=True)
            shutil.copyfile(args.journal, os.path.join(home, "data", "vestrana", "journal.sqlite"))
        programs = {"vestrana": args.app, "bare window": args.baseline}
        results = {name: [] for name in programs}
        for name, binary in programs.items():
            run_once(binary, env)  # warm-up: page cache, font cache, shader cache
        for _ in range(args.runs):
            for name, binary in programs.items():
                results[name].append(run_once(binary, env))
    finally:
        shutil.rmtree(home, ignore_errors=True)

    medians = {name: (statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs))
               for name, runs in results.items()}
    print(f"{args.runs} runs each, medians (QPA xcb on {os.environ.get('DISPLAY', '?')}):")
    print(f"{'':14}{'first frame (ms)':>18}{'peak RSS (MiB)':>18}")
    for name, (ms, mib) in medians.items():
        spread = results[name]
        print(f"{name:14}{ms:>18.1f}{mib:>18.1f}    (time {min(r[0] for r in spread):.1f}..{max(r[0] for r in spread):.1f} ms)")
    time_ratio = medians["vestrana"][0] / medians["bare window"][0]
    rss_ratio = medians["vestrana"][1] / medians["bare window"][1]
    print(f"{'ratio':14}{time_ratio:>17.2f}x{rss_ratio:>17.2f}x    (goal: at most {args.goal}x)")
    met = time_ratio <= args.goal and rss_ratio <= args.goal
    print("goal met" if met else "GOAL MISSED")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
