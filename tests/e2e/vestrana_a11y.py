"""Drives the real Vestrana window the way a screen-reader user does.

Everything goes through the AT-SPI accessibility tree: nodes are found by role
and exact name and activated through their own actions. Needs the display and
buses that scripts/test-env starts; run with /usr/bin/python3 (pyatspi).
"""

import os
import re
import sys
import unittest
import shutil
import signal
import subprocess
import tempfile
import time

import warnings

import pyatspi
from gi.repository import GLib

BUTTON = (pyatspi.ROLE_PUSH_BUTTON,)
HEADING = (pyatspi.ROLE_HEADING,)
# A switch row: a check box named by its label, its state the checked state.
TOGGLE = (pyatspi.ROLE_CHECK_BOX,)
# An option of a group (formula rows, chips, counts, genders): checked when chosen.
RADIO = (pyatspi.ROLE_RADIO_BUTTON,)
# The custom-repetitions wheel: a spin button with the value interface.
SPIN = (pyatspi.ROLE_SPIN_BUTTON,)
ANY_ROLE = None

WINDOW_TIMEOUT = 30.0
TIMEOUT = 10.0
POLL_INTERVAL = 0.05

ARTIFACTS_DIR = os.environ.get("VESTRANA_E2E_ARTIFACTS") or os.path.join(os.getcwd(), "e2e-artifacts")
# The display server the app runs on: "xcb" (X11) or "wayland".
PLATFORM = os.environ.get("VESTRANA_E2E_PLATFORM", "xcb")


def wait_until(predicate, what, timeout=TIMEOUT):
    """Polls predicate until it returns something true; fails with `what` otherwise."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            result = predicate()
        except GLib.Error:
            # A node can vanish between listing and reading it while the UI rebuilds.
            result = None
        if result:
            return result
        if time.monotonic() >= deadline:
            raise AssertionError(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(POLL_INTERVAL)


def _reachable_nodes(node, clipped_group_ok=False):
    """The nodes a screen reader can reach: those on the shown page, dialog or sheet.

    Qt reports an item clipped out of a scrolling list as invisible, like a hidden
    one, so a node counts while all of its ancestors are visible; the subtree of
    an invisible node (a page underneath, a closed sheet) is left out. A group
    (of radio buttons) clipped out of a list is walked into all the same: its
    members are reachable as the clipped controls beside it are.
    """
    yield node
    if not node.getState().contains(pyatspi.STATE_VISIBLE) and not (
            clipped_group_ok and node.getRole() in (pyatspi.ROLE_PANEL, pyatspi.ROLE_GROUPING)):
        return
    shown = node.getState().contains(pyatspi.STATE_VISIBLE)
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from _reachable_nodes(child, clipped_group_ok=shown)


class AppDirs:
    """A private HOME and XDG folders, so every run starts from its own state."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="vestrana-e2e-")
        self.home = os.path.join(self.root, "home")
        self.config = os.path.join(self.root, "config")
        self.data = os.path.join(self.root, "data")
        for d in (self.home, self.config, self.data):
            os.makedirs(d)

    @property
    def preferences_dir(self):
        return os.path.join(self.config, "vestrana")

    @property
    def preferences_file(self):
        return os.path.join(self.preferences_dir, "preferences.json")

    def env(self):
        return {"HOME": self.home, "XDG_CONFIG_HOME": self.config, "XDG_DATA_HOME": self.data}

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class VestranaApp:
    """One running vestrana process and its accessibility tree."""

    def __init__(self, dirs, name="vestrana", env=None):
        # pyatspi calls libatspi functions that newer releases deprecate. Set here,
        # since unittest resets the warning filters for each test run.
        warnings.filterwarnings("ignore", category=DeprecationWarning, module="pyatspi")
        self.binary = os.environ["VESTRANA_BIN"]
        self.dirs = dirs
        self.extra_env = dict(env or {})
        self.log_path = os.path.join(dirs.root, f"{name}-{time.monotonic_ns()}.log")
        self.process = None
        self.root = None

    def start(self):
        env = dict(os.environ)
        env.update(self.dirs.env())
        env.update(self.extra_env)
        # X11 unless on_wayland.sh runs the test on its compositor.
        env["QT_QPA_PLATFORM"] = PLATFORM
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen([self.binary], env=env, stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=subprocess.STDOUT)
        self.root = wait_until(self._find_own_application, "the vestrana window in the accessibility registry",
                               WINDOW_TIMEOUT)
        return self

    def _find_own_application(self):
        if self.process.poll() is not None:
            raise AssertionError(f"vestrana exited with {self.process.returncode} at start-up:\n{self.log()}")
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                # Another instance (or a dead one the registry still lists) is not ours.
                if app is None or app.name != "vestrana" or app.get_process_id() != self.process.pid:
                    continue
                if any(app.getChildAtIndex(j).getRole() == pyatspi.ROLE_FRAME for j in range(app.childCount)):
                    return app
            except GLib.Error:
                continue
        return None

    def log(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def is_running(self):
        return self.process is not None and self.process.poll() is None

    def kill_hard(self):
        """SIGKILL: the app gets no chance to save anything at exit."""
        self.process.send_signal(signal.SIGKILL)
        self.process.wait(timeout=10)

    def stop(self):
        """SIGTERM, as a logout sends it: the app must end in order, with status 0."""
        if not self.is_running():
            return
        self.process.terminate()
        try:
            code = self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(timeout=5)
            raise AssertionError(f"vestrana did not end within 10 s of SIGTERM:\n{self.log()}")
        if code != 0:
            raise AssertionError(f"vestrana exited with {code} on SIGTERM:\n{self.log()}")

    # --- the accessibility tree ---

    def _nodes(self, roles, name):
        # Names change as the UI rebuilds; never trust libatspi's cached copies.
        self.root.clear_cache()
        return [n for n in _reachable_nodes(self.root)
                if n.name == name and (roles is None or n.getRole() in roles)]

    def reachable_names(self):
        self.root.clear_cache()
        return sorted({f"[{n.getRoleName()}] {n.name!r}" for n in _reachable_nodes(self.root) if n.name})

    def _describe(self, roles, name):
        kinds = "any role" if roles is None else "/".join(str(r) for r in roles)
        return f"{kinds} named {name!r}"

    def wait_for_elapsed(self, seconds):
        """Waits until the progress bar shows at least this many seconds of the music played."""
        def elapsed():
            self.root.clear_cache()
            for n in _reachable_nodes(self.root):
                m = re.fullmatch(r"Timp scurs: (\d+):(\d\d)\. .*", n.name or "")
                if m and int(m.group(1)) * 60 + int(m.group(2)) >= seconds:
                    return True
            return None
        wait_until(elapsed, f"{seconds} s of music played", timeout=seconds + 10)

    def find(self, roles, name, timeout=TIMEOUT):
        """The one reachable node with this role and exact name, waiting for it to appear."""
        found = []

        def one():
            found[:] = self._nodes(roles, name)
            if len(found) <= 1:
                return found
            # A view the app has hidden (the idle view during a session) stays in the tree,
            # reported invisible: the one on screen is the one a user meets. A sheet still
            # sliding in reports none of its views visible yet.
            shown = [n for n in found if n.getState().contains(pyatspi.STATE_VISIBLE)]
            return shown if len(shown) == 1 else None
        try:
            return wait_until(one, self._describe(roles, name), timeout)[0]
        except AssertionError as e:
            if len(found) > 1:
                raise AssertionError(f"{len(found)} reachable nodes are {self._describe(roles, name)}") from None
            raise AssertionError(f"{e}\nreachable nodes:\n  " + "\n  ".join(self.reachable_names())) from None

    def expect_gone(self, roles, name, timeout=TIMEOUT):
        wait_until(lambda: not self._nodes(roles, name), f"{self._describe(roles, name)} to disappear", timeout)

    def expect_absent(self, roles, name):
        if self._nodes(roles, name):
            raise AssertionError(f"unexpected {self._describe(roles, name)}")

    def press(self, roles, name, timeout=TIMEOUT):
        """Activates a node the way a screen reader does: through its press (or click) action."""
        node = self.find(roles, name, timeout)
        action = node.queryAction()
        names = [action.getName(i).lower() for i in range(action.nActions)]
        for wanted in ("press", "click", "toggle"):
            if wanted in names:
                action.doAction(names.index(wanted))
                return node
        raise AssertionError(f"{self._describe(roles, name)} has no press action, only {names}")

    def expect_checked(self, roles, name, checked, timeout=TIMEOUT):
        node = self.find(roles, name, timeout)
        wait_until(lambda: node.getState().contains(pyatspi.STATE_CHECKED) == checked,
                   f"{self._describe(roles, name)} to report checked={checked}", timeout)

    def expect_value(self, roles, name, value, timeout=TIMEOUT):
        """The node's value interface reports value."""
        node = self.find(roles, name, timeout)
        wait_until(lambda: node.queryValue().currentValue == value,
                   f"{self._describe(roles, name)} to report the value {value}", timeout)

    def expect_placed(self, roles, name, timeout=TIMEOUT):
        """The node reports its window position as its place on the screen less the window's
        corner, the one a screen reader that may only measure within the window (as on Wayland)
        relies on, and lies inside the window. Read until it holds: a sheet may still be coming
        in. Returns its window extents."""
        wx, wy, ww, wh = self.window_extents()
        component = self.find(roles, name, timeout).queryComponent()
        seen = []

        def placed():
            d = component.getExtents(pyatspi.DESKTOP_COORDS)
            w = component.getExtents(pyatspi.WINDOW_COORDS)
            seen[:] = [(w.x, w.y, w.width, w.height), (d.x - wx, d.y - wy, d.width, d.height)]
            return seen[0] == seen[1]
        wait_until(placed, f"{self._describe(roles, name)} to report where it is drawn", timeout)
        x, y, w, h = seen[0]
        if not (0 <= x and x + w <= ww and 0 <= y and y + h <= wh):
            raise AssertionError(f"{self._describe(roles, name)} lies outside the window: {seen[0]}")
        return seen[0]

    # --- pixels ---

    def window_extents(self):
        frame = next(self.root.getChildAtIndex(i) for i in range(self.root.childCount)
                     if self.root.getChildAtIndex(i).getRole() == pyatspi.ROLE_FRAME)
        e = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height

    def screenshot(self, name):
        """Saves the window's pixels from the X server as PNG; returns the path (None on Wayland, where
        a client gets no picture of another's window)."""
        if PLATFORM == "wayland":
            return None
        os.makedirs(ARTIFACTS_DIR, exist_ok=True)
        path = os.path.join(ARTIFACTS_DIR, f"{name}.png")
        x, y, w, h = self.window_extents()
        subprocess.run(["/usr/bin/import", "-silent", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                        path], check=True, timeout=20)
        return path


def bus_name_pid(name):
    """The process id of the owner of a name on the session bus, or None."""
    done = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus",
                           "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                           f"string:{name}"], capture_output=True, text=True, timeout=10)
    words = done.stdout.split()
    return int(words[-1]) if done.returncode == 0 and words else None


REMINDER_BUS_NAME = "ro.vestrana.Vestrana.Reminder"


def stop_resident_reminder():
    """Ends the resident reminder if one runs (as a logout would), by its process id."""
    pid = bus_name_pid(REMINDER_BUS_NAME)
    if pid is None:
        return
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    wait_until(lambda: bus_name_pid(REMINDER_BUS_NAME) is None, "the resident reminder to end")


def mean_lightness(png_path):
    """Mean grey level of an image, 0.0 (black) to 1.0 (white)."""
    raw = subprocess.run(["/usr/bin/convert", png_path, "-colorspace", "Gray", "-depth", "8", "gray:-"],
                         check=True, capture_output=True, timeout=20).stdout
    return sum(raw) / (255.0 * len(raw))


class FakeSettingsPortal:
    """tests/e2e/fake_settings_portal.py on the test session bus."""

    SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_settings_portal.py")

    def __init__(self, color_scheme):
        self.process = subprocess.Popen(["/usr/bin/python3", self.SCRIPT, str(color_scheme)],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self._expect_line("ready")

    def _expect_line(self, wanted):
        # The portal answers at once; a missing line means it failed to start.
        line = self.process.stdout.readline().strip()
        if line != wanted:
            self.stop()
            raise AssertionError(f"settings portal said {line!r}, expected {wanted!r}")

    def change(self, color_scheme):
        self.process.stdin.write(f"{color_scheme}\n")
        self.process.stdin.flush()
        self._expect_line("changed")

    def stop(self):
        # Closing its stdin is the portal's signal to quit.
        try:
            self.process.stdin.close()
        except BrokenPipeError:
            pass
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(timeout=5)
        self.process.stdout.close()


class AppTestCase(unittest.TestCase):
    """Starts one app with its own folders per test; prints its log's tail on the way out."""

    def app_env(self):
        """Variables the app gets on top of the test's own environment."""
        return {}

    def setUp(self):
        self.dirs = AppDirs()
        self.addCleanup(self.dirs.remove)
        self.app = VestranaApp(self.dirs, env=self.app_env())
        self.addCleanup(self._stop)
        self.app.start()

    def _stop(self):
        self.app.stop()
        # CTest shows this only when the test fails.
        tail = "\n".join(self.app.log().splitlines()[-60:])
        print(f"--- vestrana log ---\n{tail}", file=sys.stderr)
