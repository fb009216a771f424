#!/usr/bin/python3
"""Energy figures of the music phase, side by side with ffmpeg in one run.

Each round starts the app on a 3 min music-only session (set in its
preferences file, started with the desktop's play through playerctl, so no
accessibility bridge runs), starts `ffmpeg -re -i <music> -f pulse` on the same
file at the same moment, and measures both over the same windows:

  shown          the window mapped and drawing
  hidden         the window unmapped (X11: xdotool windowunmap) or, on Wayland,
                 the compositor idle and sending no frame callbacks
  paused         hidden, the session paused (ffmpeg plays on; not compared)

Wake-ups are voluntary plus involuntary context switches of every thread
(/proc/PID/task/*/status), CPU is user plus system time; frames are the app's
frame swaps, which it prints with VESTRANA_BENCH_FRAMES=1.

Needs the services of scripts/test-env (bench/energy.sh starts them) and the
environment variables VESTRANA_BIN and VESTRANA_SOURCE_DIR.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

SOURCE_DIR = os.environ.get("VESTRANA_SOURCE_DIR") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
MUSIC = os.path.join(SOURCE_DIR, "assets", "audio", "binecuvantare_3_min.mp3")
CLK_TCK = os.sysconf("SC_CLK_TCK")

# The goals: whole process shown against ffmpeg, the render thread
# shown, the whole process hidden, paused and hidden, CPU shown against ffmpeg.
GOAL_SHOWN_RATIO = 0.25
GOAL_RENDER_SHOWN = 5.0
GOAL_HIDDEN = 5.0
GOAL_PAUSED = 2.0
GOAL_CPU_RATIO = 1.0


def threads(pid):
    """{tid: (name, wake-ups, cpu seconds)} of a process, from /proc."""
    out = {}
    base = f"/proc/{pid}/task"
    try:
        tids = os.listdir(base)
    except OSError:
        return out
    for tid in tids:
        try:
            with open(f"{base}/{tid}/status") as f:
                status = dict(line.split(":", 1) for line in f if ":" in line)
            with open(f"{base}/{tid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue  # ended meanwhile
        involuntary = int(status["nonvoluntary_ctxt_switches"])
        wakeups = int(status["voluntary_ctxt_switches"]) + involuntary
        cpu = (int(fields[11]) + int(fields[12])) / CLK_TCK
        out[tid] = (status["Name"].strip(), wakeups, cpu, involuntary)
    return out


def thread_group(name, pid_name):
    """Threads of one kind under one name: the llvmpipe workers together, the GUI thread by role."""
    if name == pid_name[:15]:
        return "GUI thread"
    if name.startswith("llvmpipe"):
        return "llvmpipe workers"
    return name


class Window:
    """Wake-ups and CPU of a process between start() and stop(), per thread group."""

    def __init__(self, pid):
        self.pid = pid
        try:
            with open(f"/proc/{pid}/comm") as f:
                self.comm = f.read().strip()
        except OSError:
            self.comm = ""

    def start(self):
        self.t0, self.before = time.monotonic(), threads(self.pid)

    def stop(self):
        self.t1, after = time.monotonic(), threads(self.pid)
        seconds = self.t1 - self.t0
        groups = {}
        involuntary = 0
        for tid, (name, wakeups, cpu, inv) in after.items():
            _, w0, c0, i0 = self.before.get(tid, (name, 0, 0.0, 0))
            group = groups.setdefault(thread_group(name, self.comm), [0, 0.0])
            group[0] += wakeups - w0
            group[1] += cpu - c0
            involuntary += inv - i0
        self.groups = {g: (w / seconds, c / seconds) for g, (w, c) in groups.items()}
        # Preemptions by other processes: they grow with the machine's load, not with the app's work.
        self.involuntary = involuntary / seconds
        self.wakeups = sum(w for w, _ in self.groups.values())
        self.cpu = sum(c for _, c in self.groups.values())
        return self


class FrameLog:
    """Frame-swap times the app prints on its standard output."""

    def __init__(self, stream):
        self.stamps = []
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        for line in stream:
            if line.startswith(b"frame-ns "):
                with self.lock:
                    self.stamps.append(int(line.split()[1]) / 1e9)

    def rate(self, t0, t1):
        with self.lock:
            return sum(1 for s in self.stamps if t0 <= s < t1) / (t1 - t0)

    def last(self):
        with self.lock:
            return self.stamps[-1] if self.stamps else 0.0


def playerctl(*args):
    # Generous: on a loaded machine the app may take a while to answer at start.
    done = subprocess.run(["playerctl", "--player=vestrana", *args], capture_output=True, text=True, timeout=60)
    return done.stdout.strip()


def wait_until(predicate, what, timeout=30.0):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise RuntimeError(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(0.1)


class X11Window:
    def __init__(self, pid):
        self.pid = pid
        self.id = None

        def find():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                                 capture_output=True, text=True)
            ids = out.stdout.split()
            self.id = ids[-1] if ids else None
            return self.id is not None

        wait_until(find, "the app's window on the X display", timeout=20)

    def hide(self):
        subprocess.run(["xdotool", "windowunmap", "--sync", self.id], check=True, timeout=10)

    def show(self):
        subprocess.run(["xdotool", "windowmap", "--sync", self.id], check=True, timeout=10)


class Weston:
    """A headless compositor the size of a phone held upright (as
    tests/e2e/on_wayland.sh starts it), going idle `idle_s` after its start:
    idle, it blanks its output and sends no more frame callbacks, as a phone
    whose screen goes dark does."""

    def __init__(self, idle_s):
        self.socket = f"vestrana-energy-{os.getpid()}-{time.monotonic_ns()}"
        self.log = tempfile.TemporaryFile()
        self.started = time.monotonic()
        self.idle_at = self.started + idle_s
        self.proc = subprocess.Popen(["weston", "--backend=headless-backend.so", f"--socket={self.socket}",
                                      "--width=360", "--height=720", f"--idle-time={int(idle_s)}", "--no-config"],
                                     stdout=self.log, stderr=subprocess.STDOUT)
        path = os.path.join(os.environ["XDG_RUNTIME_DIR"], self.socket)
        wait_until(lambda: os.path.exists(path) or self.proc.poll() is not None, "the compositor's socket", 10)
        if self.proc.poll() is not None:
            raise RuntimeError("weston exited at start")

    def env(self):
        # As tests/e2e/on_wayland.sh: no seat, so no text-input protocol; the app's own keyboard.
        return {"WAYLAND_DISPLAY": self.socket, "VESTRANA_ON_SCREEN_KEYBOARD": "1",
                "QT_WAYLAND_TEXT_INPUT_PROTOCOL": "zwp_text_input_v2"}

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait(timeout=5)
        self.log.close()


class WaylandIdle:
    """Hidden on the headless compositor: awaits its idle moment, then the
    app's frames stopping."""

    def __init__(self, frames, idle_at):
        self.frames = frames
        self.idle_at = idle_at

    def hide(self):
        wait_until(lambda: time.monotonic() > self.idle_at and time.monotonic() - self.frames.last() > 1.5,
                   "the compositor to stop drawing", timeout=max(30.0, self.idle_at - time.monotonic() + 30.0))

    def show(self):
        pass


def app_round(args, round_no):
    home = tempfile.mkdtemp(prefix="vestrana-energy-")
    config = os.path.join(home, "config", "vestrana")
    os.makedirs(config)
    with open(os.path.join(config, "preferences.json"), "w", encoding="utf-8") as f:
        json.dump({"cycle_duration_seconds": 180}, f)  # music only, no gong, no thanksgiving
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
               VESTRANA_BENCH_FRAMES="1", QT_QPA_PLATFORM=args.platform)
    log = open(os.path.join(home, "app.log"), "wb")
    weston = None
    if args.platform == "wayland":
        weston = Weston(args.idle_after)
        env.update(weston.env())
    app = subprocess.Popen([os.environ["VESTRANA_BIN"]], env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=log)
    frames = FrameLog(app.stdout)
    ffmpeg = None
    try:
        wait_until(lambda: playerctl("status") == "Stopped", "the app on the session bus")
        playerctl("play")
        ffmpeg = subprocess.Popen(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-re", "-i", MUSIC,
                                   "-f", "pulse", "-device", "vestrana_out", "vestrana-energy-ffmpeg"],
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: playerctl("status") == "Playing", "the session to play")
        time.sleep(args.settle)
        if args.platform == "wayland":
            if time.monotonic() + args.window + 2 > weston.idle_at:
                raise RuntimeError("the compositor goes idle inside the shown window: raise --idle-after")
            window = WaylandIdle(frames, weston.idle_at)
        else:
            window = X11Window(app.pid)

        result = {}
        for phase in ("shown", "hidden", "paused"):
            if phase == "hidden":
                window.hide()
                time.sleep(args.settle)
            elif phase == "paused":
                playerctl("pause")
                wait_until(lambda: playerctl("status") == "Paused", "the session to pause")
                time.sleep(1.0)
            a, f = Window(app.pid), Window(ffmpeg.pid)
            a.start()
            f.start()
            time.sleep(args.window if phase != "paused" else args.window / 2)
            a.stop()
            f.stop()
            if app.poll() is not None or ffmpeg.poll() is not None:
                raise RuntimeError(f"a process ended inside the {phase} window")
            result[phase] = (a, f, frames.rate(a.t0, a.t1))
        status = playerctl("status")
        if status != "Paused":
            raise RuntimeError(f"the session was {status!r} at the end, not paused")
        print_round(round_no, result, flush=True)
        return result
    finally:
        for proc in (app, ffmpeg):
            if proc is not None and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait(timeout=5)
        log.close()
        if weston is not None:
            weston.stop()
        if args.keep_logs:
            print(f"  app log: {home}/app.log")
        else:
            shutil.rmtree(home, ignore_errors=True)


def print_round(round_no, result, flush=False):
    shown_app, shown_ff, _ = result["shown"]
    print(f"round {round_no}: wake-ups/s vestrana shown {shown_app.wakeups:.1f}, hidden {result['hidden'][0].wakeups:.1f}, "
          f"paused {result['paused'][0].wakeups:.1f}; ffmpeg {shown_ff.wakeups:.1f}; "
          f"CPU vestrana {shown_app.cpu * 100:.2f} %, ffmpeg {shown_ff.cpu * 100:.2f} %; "
          f"frames/s {result['shown'][2]:.2f} / {result['hidden'][2]:.2f} / {result['paused'][2]:.2f}", flush=flush)


def spread(values, fmt="{:.1f}"):
    return f"{fmt.format(statistics.median(values))} ({fmt.format(min(values))}-{fmt.format(max(values))})"


def report(rounds, args):
    print()
    print(f"{len(rounds)} rounds, {args.window:g} s windows ({args.window / 2:g} s paused), platform {args.platform}; "
          f"median (min-max)")
    load = os.getloadavg()
    print(f"load average at the end: {load[0]:.2f} {load[1]:.2f} {load[2]:.2f}")
    print()
    print("wake-ups per second by thread")
    groups = sorted({g for r in rounds for p in r.values() for g in p[0].groups})
    print(f"{'thread':24}{'shown':>22}{'hidden':>22}{'paused':>22}")
    for g in groups:
        cells = [spread([r[p][0].groups.get(g, (0.0, 0.0))[0] for r in rounds]) for p in ("shown", "hidden", "paused")]
        print(f"{g:24}" + "".join(f"{c:>22}" for c in cells))
    cells = [spread([r[p][0].wakeups for r in rounds]) for p in ("shown", "hidden", "paused")]
    print(f"{'whole process':24}" + "".join(f"{c:>22}" for c in cells))
    cells = [spread([r[p][0].involuntary for r in rounds]) for p in ("shown", "hidden", "paused")]
    print(f"{'  of which involuntary':24}" + "".join(f"{c:>22}" for c in cells))
    cells = [spread([r[p][1].wakeups for r in rounds]) for p in ("shown", "hidden")]
    print(f"{'ffmpeg (same windows)':24}" + "".join(f"{c:>22}" for c in cells))
    cells = [spread([r[p][1].involuntary for r in rounds]) for p in ("shown", "hidden")]
    print(f"{'  of which involuntary':24}" + "".join(f"{c:>22}" for c in cells))
    print()
    print("CPU, % of a core by thread")
    for g in groups:
        cells = [spread([r[p][0].groups.get(g, (0.0, 0.0))[1] * 100 for r in rounds], "{:.2f}")
                 for p in ("shown", "hidden", "paused")]
        print(f"{g:24}" + "".join(f"{c:>22}" for c in cells))
    cells = [spread([r[p][0].cpu * 100 for r in rounds], "{:.2f}") for p in ("shown", "hidden", "paused")]
    print(f"{'whole process':24}" + "".join(f"{c:>22}" for c in cells))
    cells = [spread([r[p][1].cpu * 100 for r in rounds], "{:.2f}") for p in ("shown", "hidden")]
    print(f"{'ffmpeg (same windows)':24}" + "".join(f"{c:>22}" for c in cells))
    print()
    cells = [spread([r[p][2] for r in rounds], "{:.2f}") for p in ("shown", "hidden", "paused")]
    print(f"{'frames per second':24}" + "".join(f"{c:>22}" for c in cells))
    print()

    def ratio(phase, what):
        return [getattr(r[phase][0], what) / max(getattr(r[phase][1], what), 1e-9) for r in rounds]

    shown_ratio = statistics.median(ratio("shown", "wakeups"))
    render = statistics.median(r["shown"][0].groups.get("QSGRenderThread", (0.0, 0.0))[0] for r in rounds)
    hidden = statistics.median(r["hidden"][0].wakeups for r in rounds)
    paused = statistics.median(r["paused"][0].wakeups for r in rounds)
    cpu_ratio = statistics.median(ratio("shown", "cpu"))
    checks = [
        ("window shown: whole process, against ffmpeg", f"{shown_ratio:.2f}x ({spread(ratio('shown', 'wakeups'), '{:.2f}')})",
         f"at most {GOAL_SHOWN_RATIO:g}x", shown_ratio <= GOAL_SHOWN_RATIO),
        ("window shown: render thread", f"{render:.1f}/s", f"at most {GOAL_RENDER_SHOWN:g}/s", render <= GOAL_RENDER_SHOWN),
        ("window hidden: whole process", f"{hidden:.1f}/s ({statistics.median(ratio('hidden', 'wakeups')):.3f}x ffmpeg)",
         f"at most {GOAL_HIDDEN:g}/s", hidden <= GOAL_HIDDEN),
        ("paused, hidden: whole process", f"{paused:.1f}/s", f"at most {GOAL_PAUSED:g}/s", paused <= GOAL_PAUSED),
        ("CPU, window shown, against ffmpeg", f"{cpu_ratio:.2f}x ({spread(ratio('shown', 'cpu'), '{:.2f}')})",
         f"at most {GOAL_CPU_RATIO:g}x (median)", cpu_ratio <= GOAL_CPU_RATIO),
    ]
    print(f"{'':46}{'measured':>28}{'goal':>22}")
    for name, value, goal, ok in checks:
        print(f"{name:46}{value:>28}{goal:>22}  {'met' if ok else 'MISSED'}")
    return all(ok for *_, ok in checks)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=5, help="rounds, each one app and one ffmpeg (default 5)")
    parser.add_argument("--window", type=float, default=20.0, help="seconds per measuring window (default 20)")
    parser.add_argument("--settle", type=float, default=4.0,
                        help="seconds before a window after a change (default 4: the deep buffer fills)")
    parser.add_argument("--platform", choices=("xcb", "wayland"), default="xcb")
    parser.add_argument("--idle-after", type=float, default=0.0,
                        help="wayland: seconds from a round's start at which the compositor goes idle "
                             "(default: 20 s for start-up, plus the settling and the shown window)")
    parser.add_argument("--keep-logs", action="store_true", help="keep each round's app log and print its path")
    args = parser.parse_args()
    if args.idle_after <= 0:
        args.idle_after = 20 + args.settle + args.window
    rounds = [app_round(args, i + 1) for i in range(args.rounds)]
    met = report(rounds, args)
    print("goals met" if met else "GOAL MISSED")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
