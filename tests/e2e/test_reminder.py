#!/usr/bin/python3
"""The daily reminder as a user meets it: set in the app through the
accessibility tree, posted by the resident reminder that its login entry
starts, with the app closed; "Amână" shows it again, "Începe" starts the app
with the configured session, and turning it off removes the entry. With the
app open, "Începe" plays in that window; the notification's body opens the
app without a session; a desktop without buttons is told how to start."""

import datetime
import json
import os
import queue
import re
import shlex
import signal
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vestrana_a11y import (BUTTON, PLATFORM, SPIN, TOGGLE, AppDirs, VestranaApp, bus_name_pid,  # noqa: E402
                           stop_resident_reminder, wait_until)

import dbus  # noqa: E402
import dbus.bus  # noqa: E402
import dbus.lowlevel  # noqa: E402
import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

RECORDER = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support",
                        "notification_recorder.py")
TEXT = (pyatspi.ROLE_STATIC, pyatspi.ROLE_LABEL)
APP_BUS_NAME = "ro.vestrana.Vestrana"


class NotificationRecorder:
    """tests/support/notification_recorder.py: what is posted, and a hand on its buttons."""

    def __init__(self, *options):
        self.process = subprocess.Popen(["/usr/bin/python3", RECORDER, *options], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            raise AssertionError("the notification recorder did not start")
        self.calls = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.calls.put(json.loads(line))

    def next_notification(self, timeout):
        try:
            return self.calls.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError(f"no notification within {timeout} s") from None

    def invoke(self, notification_id, key):
        self.process.stdin.write(f"invoke {notification_id} {key}\n")
        self.process.stdin.flush()

    def stop(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)
        self.process.stdout.close()


class AdoptedProcess:
    """A process this test did not start (the app a notification opened), seen as VestranaApp sees its own."""

    def __init__(self, pid):
        self.pid = pid
        self.returncode = None

    def poll(self):
        return None if os.path.exists(f"/proc/{self.pid}") else 0


def player_status():
    return subprocess.run(["playerctl", "--player=vestrana", "status"], capture_output=True, text=True,
                          timeout=10).stdout.strip()


def vestrana_windows():
    """Process ids of the live vestrana processes with a window in the accessibility registry."""
    pids = []
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is None or app.name != "vestrana" or not os.path.exists(f"/proc/{app.get_process_id()}"):
                continue
            if any(app.getChildAtIndex(j).getRole() == pyatspi.ROLE_FRAME for j in range(app.childCount)):
                pids.append(app.get_process_id())
        except GLib.Error:
            continue
    return pids


class ReminderTest(unittest.TestCase):
    def setUp(self):
        self.dirs = AppDirs()
        self.addCleanup(self.dirs.remove)
        self.addCleanup(stop_resident_reminder)
        self.logs = []
        self.apps = []

    def start_recorder(self, *options):
        self.recorder = NotificationRecorder(*options)
        self.addCleanup(self.recorder.stop)

    @property
    def autostart_file(self):
        return os.path.join(self.dirs.config, "autostart", "ro.vestrana.Vestrana.desktop")

    def preferences(self):
        with open(self.dirs.preferences_file, encoding="utf-8") as f:
            return json.load(f)

    def journal_rows(self):
        path = os.path.join(self.dirs.data, "vestrana", "journal.sqlite")
        if not os.path.exists(path):
            return 0
        out = subprocess.run(["sqlite3", path, "SELECT count(*) FROM sessions"], capture_output=True, text=True,
                             timeout=20).stdout.strip()
        return int(out or 0)

    def start_app(self):
        app = VestranaApp(self.dirs)
        self.apps.append(app)
        app.start()
        self.addCleanup(app.stop)
        return app

    def open_sheet(self, app):
        app.press(BUTTON, "Memento")
        return app.find(TOGGLE, "Memento zilnic")

    def set_reminder(self, when):
        """The reminder switched on for `when`, as the app stores it."""
        os.makedirs(self.dirs.preferences_dir, exist_ok=True)
        prefs = {"reminder_enabled": True, "reminder_hour": when.hour, "reminder_minute": when.minute}
        with open(self.dirs.preferences_file, "w", encoding="utf-8") as f:
            json.dump(prefs, f)

    @staticmethod
    def clock_two_seconds_before(when):
        """The resident's clock shift that puts it two seconds before `when`."""
        shift_ms = int((when - datetime.timedelta(seconds=2) - datetime.datetime.now()).total_seconds() * 1000)
        return {"VESTRANA_REMINDER_CLOCK_SHIFT_MS": str(shift_ms)}

    def start_as_login_would(self, env):
        """Runs the login entry's command line with the user's folders."""
        with open(self.autostart_file, encoding="utf-8") as f:
            exec_line = next(line for line in f.read().splitlines() if line.startswith("Exec="))
        return self.start_resident(env, shlex.split(exec_line[len("Exec="):]))

    def start_resident(self, env, argv=None):
        """The resident reminder (by default as `vestrana --reminder`), its output in a log of its own."""
        argv = argv or [os.environ["VESTRANA_BIN"], "--reminder"]
        log_path = os.path.join(self.dirs.root, f"reminder-{len(self.logs)}.log")
        self.logs.append(log_path)
        full_env = dict(os.environ)
        full_env.update(self.dirs.env())
        full_env.update(env)
        # What the app its button starts draws on.
        full_env["QT_QPA_PLATFORM"] = PLATFORM
        with open(log_path, "wb") as log:
            process = subprocess.Popen(argv, env=full_env, stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT)
        self.addCleanup(self.end_resident, process)
        return process

    @staticmethod
    def end_resident(process):
        if process.poll() is None:
            process.terminate()
        process.wait(timeout=10)

    @staticmethod
    def end_app(pid):
        """SIGTERM to an app this test did not start itself, as a logout sends it."""
        if bus_name_pid(APP_BUS_NAME) != pid:
            return
        os.kill(pid, signal.SIGTERM)
        wait_until(lambda: bus_name_pid(APP_BUS_NAME) is None, "the app started by the reminder to end")

    def resident_log(self, index):
        with open(self.logs[index], encoding="utf-8", errors="replace") as f:
            return f.read()

    def tearDown(self):
        for path in self.logs + [app.log_path for app in self.apps]:
            with open(path, encoding="utf-8", errors="replace") as f:
                print(f"--- {os.path.basename(path)} ---\n{f.read()[-3000:]}", file=sys.stderr)

    def test_set_shown_snoozed_started_and_switched_off(self):
        self.start_recorder()
        # Half an hour from now, so no real reminder comes while the test runs.
        when = (datetime.datetime.now() + datetime.timedelta(minutes=30)).replace(second=0, microsecond=0)
        app = self.start_app()
        switch = self.open_sheet(app)
        app.find(SPIN, "Ora").queryValue().currentValue = when.hour
        app.find(SPIN, "Minutul").queryValue().currentValue = when.minute
        app.expect_value(SPIN, "Minutul", when.minute)
        app.press(TOGGLE, "Memento zilnic")
        app.expect_checked(TOGGLE, "Memento zilnic", True)
        day = "azi" if when.date() == datetime.date.today() else "mâine"
        app.find(TEXT, f"Următorul memento: {day} la {when:%H:%M}")
        wait_until(lambda: os.path.exists(self.autostart_file), "the login entry")
        subprocess.run(["desktop-file-validate", self.autostart_file], check=True, timeout=20)
        wait_until(lambda: self.preferences().get("reminder_enabled") is True, "the switch stored")

        # The app started the resident at once; log out (it and the app end) and log in again.
        wait_until(lambda: bus_name_pid("ro.vestrana.Vestrana.Reminder"), "the resident reminder started by the app")
        stop_resident_reminder()
        app.stop()
        prefs = self.preferences()
        prefs["reminder_snooze_seconds"] = 2
        with open(self.dirs.preferences_file, "w", encoding="utf-8") as f:
            json.dump(prefs, f)

        # The login entry's command, its clock two seconds before the time set.
        shift_ms = int((when - datetime.timedelta(seconds=2) - datetime.datetime.now()).total_seconds() * 1000)
        resident = self.start_as_login_would({"VESTRANA_REMINDER_CLOCK_SHIFT_MS": str(shift_ms)})
        shown = self.recorder.next_notification(timeout=15)
        self.assertEqual(shown["title"], "E timpul pentru binecuvântare")
        self.assertEqual(shown["body"], "Doar muzică, 1 repetare, muzică 1 min.")
        self.assertEqual(shown["hints"]["desktop-entry"], "ro.vestrana.Vestrana")
        self.assertTrue(shown["app_icon"])
        self.assertEqual(shown["actions"][2:], ["start", "Începe", "snooze", "Amână 10 min"])

        self.recorder.invoke(shown["id"], "snooze")
        again = self.recorder.next_notification(timeout=10)
        self.assertEqual(again["title"], shown["title"])

        # "Începe" with the app closed: the app opens and plays the configured session.
        self.assertIsNone(bus_name_pid(APP_BUS_NAME))
        self.recorder.invoke(again["id"], "start")
        wait_until(lambda: subprocess.run(["playerctl", "--player=vestrana", "status"], capture_output=True,
                                          text=True, timeout=10).stdout.strip() == "Playing",
                   "the session playing", timeout=30)
        wait_until(lambda: self.journal_rows() == 1, "the session's row in the journal")
        self.end_app(bus_name_pid(APP_BUS_NAME))

        # Off: the entry goes, and so does the resident, without another notification.
        app = self.start_app()
        self.open_sheet(app)
        app.press(TOGGLE, "Memento zilnic")
        app.expect_checked(TOGGLE, "Memento zilnic", False)
        app.find(TEXT, "Mementoul este oprit")
        wait_until(lambda: not os.path.exists(self.autostart_file), "the login entry removed")
        self.assertEqual(resident.wait(timeout=10), 0)
        self.assertTrue(self.recorder.calls.empty())

    def test_body_opens_the_app_and_begin_plays_in_the_open_window(self):
        self.start_recorder()
        when = (datetime.datetime.now() + datetime.timedelta(minutes=30)).replace(second=0, microsecond=0)
        self.set_reminder(when)
        self.start_resident(self.clock_two_seconds_before(when))
        shown = self.recorder.next_notification(timeout=15)
        self.assertEqual(shown["actions"][:2], ["default", "Deschide Vestrana"])

        # The body: the app opens, and nothing plays.
        self.assertIsNone(bus_name_pid(APP_BUS_NAME))
        self.recorder.invoke(shown["id"], "default")
        pid = wait_until(lambda: bus_name_pid(APP_BUS_NAME), "the app opened by the notification", timeout=30)
        self.addCleanup(self.end_app, pid)
        opened = VestranaApp(self.dirs)
        opened.process = AdoptedProcess(pid)
        opened.root = wait_until(opened._find_own_application, "the opened app's window", timeout=30)
        opened.find(BUTTON, "Memento")
        # A session asked for at launch starts in the window's first turn of events, before it is in the
        # accessibility tree; the app's output goes where the resident's does.
        self.assertNotIn("Starting session", self.resident_log(0))
        self.assertEqual(player_status(), "Stopped")
        self.assertEqual(self.journal_rows(), 0)

        # The next day's reminder, at its login, with that window open: "Începe" plays in it.
        stop_resident_reminder()
        self.start_resident(self.clock_two_seconds_before(when + datetime.timedelta(days=1)))
        shown = self.recorder.next_notification(timeout=15)
        self.recorder.invoke(shown["id"], "start")
        wait_until(lambda: player_status() == "Playing", "the session playing", timeout=30)
        wait_until(lambda: self.journal_rows() == 1, "the session's row in the journal")
        self.assertEqual(bus_name_pid(APP_BUS_NAME), pid)
        self.assertEqual(vestrana_windows(), [pid])

    def test_without_buttons_the_body_says_how_to_start_once(self):
        self.start_recorder("--no-actions")
        when = (datetime.datetime.now() + datetime.timedelta(minutes=30)).replace(second=0, microsecond=0)
        self.set_reminder(when)
        clock = self.clock_two_seconds_before(when)
        self.start_resident(clock)
        shown = self.recorder.next_notification(timeout=15)
        self.assertEqual(shown["body"], "Doar muzică, 1 repetare, muzică 1 min.\nDeschide Vestrana")
        self.assertEqual(shown["actions"], [])

        # Logged out and in again within the minute: what was shown is not shown again.
        stop_resident_reminder()
        self.start_resident(clock)
        tomorrow = f"Next reminder at {when + datetime.timedelta(days=1):%Y-%m-%dT%H:%M}"
        wait_until(lambda: tomorrow in self.resident_log(1), "the second resident planning tomorrow")
        self.assertEqual(self.resident_log(0).count("Reminding of"), 1)
        # These machines have no system bus: the resident said so and went on.
        self.assertIn("Not watching for resume from sleep", self.resident_log(0))
        self.assertNotIn("Reminding of", self.resident_log(1))
        self.assertTrue(self.recorder.calls.empty())

    def test_resume_from_sleep_plans_again(self):
        # A system bus of the test's own, where the test is the login manager.
        system_bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                      stdout=subprocess.PIPE, text=True)
        self.addCleanup(system_bus.wait, 10)
        self.addCleanup(system_bus.terminate)
        address = system_bus.stdout.readline().strip()
        system_bus.stdout.close()
        login_manager = dbus.bus.BusConnection(address)
        self.addCleanup(login_manager.close)
        login_manager.request_name("org.freedesktop.login1")

        self.start_recorder()
        self.set_reminder((datetime.datetime.now() + datetime.timedelta(minutes=30)).replace(second=0, microsecond=0))
        self.start_resident({"DBUS_SYSTEM_BUS_ADDRESS": address})
        wait_until(lambda: "Next reminder at" in self.resident_log(0), "the resident's plan")

        def prepare_for_sleep(sleeping):
            signal_message = dbus.lowlevel.SignalMessage("/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                                         "PrepareForSleep")
            signal_message.append(sleeping, signature="b")
            login_manager.send_message(signal_message)
            login_manager.flush()

        def woken():
            # Sent until heard: the resident may not have subscribed by its first plan.
            prepare_for_sleep(False)
            return "Resumed from sleep; planning again" in self.resident_log(0)

        prepare_for_sleep(True)
        wait_until(woken, "the resident planning again after the resume")
        wait_until(lambda: self.resident_log(0).split("Resumed from sleep")[-1].count("Next reminder at") == 1,
                   "the new plan")
        self.assertNotIn("Not watching for resume", self.resident_log(0))
        self.assertTrue(self.recorder.calls.empty())


if __name__ == "__main__":
    unittest.main()
