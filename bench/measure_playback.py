#!/usr/bin/python3
"""Playback benchmarks on the real app, driven through its accessibility tree.

cpu:      the app's CPU time over a fixed window of the music phase, against
          ffmpeg decoding the same music file in real time to the same sink.
          Goal: the app at most 1.3x ffmpeg.
dropouts: the output sink's monitor recorded during the music phase while the
          app's window is resized continuously, and while two CPU hogs run, each
          for a fixed window (and once undisturbed, as the control). Goal: no
          hole (a run of silence of 5 ms or more) in any of them.
cadence: the intervals between published position updates during the formula
         and the music phases, from the handler's debug line per update
         (enabled only here, through QT_LOGGING_RULES). Rule: at least 100 ms
         apart, and none in any other phase.

Needs the services of scripts/test-env (bench/playback.sh starts them) and the
environment variables VESTRANA_BIN and VESTRANA_SOURCE_DIR.
"""

import argparse
import array
import contextlib
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE_DIR = os.environ.get("VESTRANA_SOURCE_DIR") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))

import pyatspi  # noqa: E402
from vestrana_a11y import ANY_ROLE, BUTTON, RADIO, AppDirs, VestranaApp, _reachable_nodes, wait_until  # noqa: E402

CPU_GOAL = 1.3
HOLE_MS = 5
RATE = 44100
MIN_INTERVAL_MS = 100
PLAY = "Pornește binecuvântarea"
FORMULA4 = "Autobinecuvântare, Formula de autobinecuvântare"
# The progress display is shown in the music and gong phases only (hidden, it
# stays in the tree); without a gong its showing marks the music phase.
PROGRESS_PREFIX = "Timp scurs: "
CLK_TCK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User plus system time of a process, all its threads, from /proc."""
    with open(f"/proc/{pid}/stat") as f:
        # The command name may hold spaces; the fields after it are fixed.
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def measure_cpu(pid, window_s, still_valid):
    """CPU share of one core used by pid over window_s seconds."""
    cpu0, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(window_s)
    cpu1, t1 = cpu_seconds(pid), time.monotonic()
    if not still_valid():
        raise RuntimeError("the measured phase ended inside the window; use a shorter window")
    return (cpu1 - cpu0) / (t1 - t0)


@contextlib.contextmanager
def extra_env(**values):
    """VestranaApp passes os.environ on to the app; set a few variables for one start."""
    saved = {k: os.environ.get(k) for k in values}
    os.environ.update(values)
    try:
        yield
    finally:
        for k, v in saved.items():
            if v is None:
                os.environ.pop(k, None)
            else:
                os.environ[k] = v


def in_music_phase(app):
    if not app.is_running():
        return False
    app.root.clear_cache()
    return any(n.getRole() == pyatspi.ROLE_PROGRESS_BAR and n.name.startswith(PROGRESS_PREFIX)
               and n.getState().contains(pyatspi.STATE_VISIBLE) for n in _reachable_nodes(app.root))


def choose_duration(app, label):
    app.press(BUTTON, "Durata curentă: 1 min. Apasă pentru a schimba.")
    app.press(RADIO, label)
    app.find(BUTTON, f"Durata curentă: {label}. Apasă pentru a schimba.")


def app_cpu(window_s, settle_s, env):
    """A music-only session of 3 minutes (no formula, no gong): the music phase starts at once."""
    dirs = AppDirs()
    app = VestranaApp(dirs, name="vestrana-cpu")
    try:
        with extra_env(**env):
            app.start()
        choose_duration(app, "3 min")
        app.press(BUTTON, PLAY)
        wait_until(lambda: in_music_phase(app), "the music phase", timeout=30)
        time.sleep(settle_s)
        share = measure_cpu(app.process.pid, window_s, lambda: in_music_phase(app))
        return share, app.log()
    finally:
        app.stop()
        dirs.remove()


def ffmpeg_cpu(music_file, window_s, settle_s):
    cmd = ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-re", "-i", music_file,
           "-f", "pulse", "-device", "vestrana_out", "vestrana-bench"]
    proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        time.sleep(settle_s)
        if proc.poll() is not None:
            raise RuntimeError(f"ffmpeg exited with {proc.returncode}: {proc.stderr.read().decode(errors='replace')}")
        return measure_cpu(proc.pid, window_s, lambda: proc.poll() is None)
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(timeout=5)
        proc.stderr.close()


def run_cpu(args):
    music = os.path.join(SOURCE_DIR, "assets", "audio", "binecuvantare_3_min.mp3")
    env = {}
    if args.render_timing:
        # One line per rendered frame (qt.scenegraph.time.renderloop): counts the frames
        # drawn during the window. It costs a little CPU of its own.
        env = {"QSG_RENDER_TIMING": "1", "QT_MESSAGE_PATTERN": "%{time process} %{category} %{message}"}
    apps, ffmpegs = [], []
    for i in range(args.runs):
        share, log = app_cpu(args.window, args.settle, env)
        apps.append(share)
        ffmpegs.append(ffmpeg_cpu(music, args.window, args.settle))
        print(f"run {i + 1}: vestrana {share * 100:.1f} %, ffmpeg {ffmpegs[-1] * 100:.1f} % of a core", flush=True)
        if args.render_timing:
            report_frames(log, args.settle, args.window)
    app, ff = statistics.median(apps), statistics.median(ffmpegs)
    ratio = app / ff if ff > 0 else float("inf")
    print(f"CPU over {args.window:g} s of music, median of {args.runs}: vestrana {app * 100:.1f} %, "
          f"ffmpeg {ff * 100:.1f} % of a core; ratio {ratio:.2f}x (goal: at most {CPU_GOAL:g}x)")
    return ratio <= CPU_GOAL


def report_frames(log, settle_s, window_s):
    # "frame rendered" (threaded render loop) or "Frame rendered" (basic loop).
    stamps = [float(m.group(1)) for m in re.finditer(r"^\s*(\d+\.\d+) qt\.scenegraph\.time\.renderloop .*frame rendered",
                                                     log, re.M | re.I)]
    if not stamps:
        print("  no frame timings in the log")
        return
    # The window is the last one before the app was stopped; count frames over the tail.
    last = stamps[-1]
    frames = [s for s in stamps if s > last - window_s]
    print(f"  frames rendered in the last {window_s:g} s: {len(frames)} ({len(frames) / window_s:.1f} per second)")


def find_holes(samples, min_ms=HOLE_MS, floor=1e-4):
    """Runs of silence of at least min_ms between the first and the last sound, in ms."""
    first = next((i for i, v in enumerate(samples) if abs(v) > 0.01), None)
    if first is None:
        return None  # nothing was heard at all
    last = next(i for i in range(len(samples) - 1, -1, -1) if abs(samples[i]) > 0.01)
    holes, run = [], 0
    for v in samples[first:last + 1]:
        if abs(v) < floor:
            run += 1
        else:
            if run * 1000 / RATE >= min_ms:
                holes.append(run * 1000 / RATE)
            run = 0
    return holes


@contextlib.contextmanager
def monitor_recording():
    """Records the output sink's monitor as mono float; yields a function returning the samples so far."""
    with tempfile.NamedTemporaryFile(suffix=".f32") as raw:
        proc = subprocess.Popen(["parec", "-d", "vestrana_out.monitor", "--format=float32le", f"--rate={RATE}",
                                 "--channels=1", "--raw", "--latency-msec=20"],
                                stdout=raw, stderr=subprocess.DEVNULL)

        def samples():
            data = array.array("f")
            with open(raw.name, "rb") as f:
                data.frombytes(f.read()[: os.path.getsize(raw.name) // 4 * 4])
            return data

        try:
            yield samples
        finally:
            proc.terminate()
            proc.wait(timeout=5)


@contextlib.contextmanager
def resizing(pid):
    """Resizes the app's window back and forth, a step every few milliseconds, until left."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True, text=True)
    windows = out.stdout.split()
    if not windows:
        raise RuntimeError("the app's window was not found")
    script = (f"while :; do for w in 640 700 760 820 880 940 1000 940 880 820 760 700; do "
              f"xdotool windowsize {windows[-1]} $w $((w * 3 / 4)); done; done")
    proc = subprocess.Popen(["bash", "-c", script], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        yield
    finally:
        os.killpg(proc.pid, 15)
        proc.wait(timeout=5)


@contextlib.contextmanager
def cpu_hogs(count=2):
    procs = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(count)]
    try:
        yield
    finally:
        for proc in procs:
            proc.terminate()
        for proc in procs:
            proc.wait(timeout=5)


def run_dropouts(args):
    """Per disturbance, a fresh music-only session of 3 min, recorded while it lasts."""
    disturbances = [("undisturbed", lambda pid: contextlib.nullcontext()),
                    ("window resized", resizing),
                    ("two CPU hogs", lambda pid: cpu_hogs(2))]
    ok = True
    for name, disturb in disturbances:
        dirs = AppDirs()
        app = VestranaApp(dirs, name="vestrana-dropouts")
        try:
            app.start()
            choose_duration(app, "3 min")
            app.press(BUTTON, PLAY)
            wait_until(lambda: in_music_phase(app), "the music phase", timeout=30)
            time.sleep(args.settle)
            with monitor_recording() as samples:
                time.sleep(1)
                with disturb(app.process.pid):
                    time.sleep(args.disturb)
                time.sleep(1)
                recorded = samples()
            if not in_music_phase(app):
                raise RuntimeError("the music phase ended inside the window")
        finally:
            app.stop()
            dirs.remove()
        holes = find_holes(recorded)
        if holes is None:
            print(f"{name:16} nothing heard in {len(recorded) / RATE:.1f} s")
            ok = False
            continue
        longest = f", longest {max(holes):.1f} ms" if holes else ""
        print(f"{name:16} {len(holes)} holes of {HOLE_MS} ms or more in {len(recorded) / RATE:.1f} s{longest}",
              flush=True)
        ok = ok and not holes
    print(f"goal: no hole of {HOLE_MS} ms or more: {'met' if ok else 'MISSED'}")
    return ok


UPDATE = re.compile(r"^\s*(\d+)\.(\d{3}) BlessingAudioHandler Position update published: (-?\d+) ms, phase (\w+)$", re.M)


def run_cadence(args):
    """One repetition of a 21 s formula and 45 s of music; measured until music_s into the music."""
    dirs = AppDirs()
    app = VestranaApp(dirs, name="vestrana-cadence")
    try:
        with extra_env(QT_LOGGING_RULES="BlessingAudioHandler.debug=true",
                       QT_MESSAGE_PATTERN="%{time process} %{category} %{message}"):
            app.start()
        choose_duration(app, "45 sec")
        app.press(BUTTON, "FORMULĂ SPECIALĂ: +. Apasă pentru a schimba.")
        app.press(RADIO, FORMULA4)
        app.press(BUTTON, PLAY)
        app.find(ANY_ROLE, "Textul formulei: Autobinecuvântare")
        wait_until(lambda: in_music_phase(app), "the music phase", timeout=60)
        time.sleep(args.music)
        log = app.log()
    finally:
        app.stop()
        dirs.remove()

    updates = [(int(s) * 1000 + int(ms), phase) for s, ms, _, phase in UPDATE.findall(log)]
    ok = True
    outside = sorted({phase for _, phase in updates if phase not in ("Formula", "Music")})
    if outside:
        print(f"position updates published in other phases: {', '.join(outside)}")
        ok = False
    print(f"position updates: {len(updates)} (timestamps at 1 ms resolution)")
    print(f"{'':22}{'count':>7}{'min':>8}{'median':>8}{'max':>8}   (ms)")
    rows = [("formula", [b[0] - a[0] for a, b in zip(updates, updates[1:]) if a[1] == b[1] == "Formula"]),
            ("music", [b[0] - a[0] for a, b in zip(updates, updates[1:]) if a[1] == b[1] == "Music"]),
            ("all, across the change", [b[0] - a[0] for a, b in zip(updates, updates[1:])])]
    for name, gaps in rows:
        if not gaps:
            print(f"{name:22} no intervals")
            ok = False
            continue
        print(f"{name:22}{len(gaps):>7}{min(gaps):>8}{statistics.median(gaps):>8g}{max(gaps):>8}")
        if min(gaps) < MIN_INTERVAL_MS:
            ok = False
    print(f"rule: at least {MIN_INTERVAL_MS} ms apart, only in the formula and music phases: {'met' if ok else 'BROKEN'}")
    return ok


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("what", nargs="*", help="cpu, cadence, dropouts (default: all three)")
    parser.add_argument("--window", type=float, default=20.0, help="CPU measuring window, seconds (default 20)")
    parser.add_argument("--settle", type=float, default=3.0,
                        help="seconds between the music phase starting and the window (default 3)")
    parser.add_argument("--runs", type=int, default=3, help="app / ffmpeg pairs for the CPU figure (default 3)")
    parser.add_argument("--disturb", type=float, default=10.0,
                        help="seconds of resizing or CPU hogs in the dropouts run (default 10)")
    parser.add_argument("--music", type=float, default=20.0, help="seconds of music in the cadence run (default 20)")
    parser.add_argument("--render-timing", action="store_true", help="also count the frames the app renders")
    args = parser.parse_args()
    known = {"cpu", "cadence", "dropouts"}
    what = args.what or sorted(known)
    if set(what) - known:
        parser.error(f"unknown benchmark: {', '.join(sorted(set(what) - known))}")

    results = []
    if "cadence" in what:
        results.append(run_cadence(args))
    if "cpu" in what:
        results.append(run_cpu(args))
    if "dropouts" in what:
        results.append(run_dropouts(args))
    met = all(results)
    print("goals met" if met else "GOAL MISSED")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
