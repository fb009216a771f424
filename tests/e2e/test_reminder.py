#!/usr/bin/python3
"""The daily reminder as a user meets it: set in the app through the
accessibility tree, posted by the resident reminder that its login entry
starts, with the app closed; "Amână" shows it again, "Începe" starts the app
with the configured session, and turning it off removes the entry."""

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

import pyatspi  # noqa: E402

RECORDER = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support",
                        "notification_recorder.py")
TEXT = (pyatspi.ROLE_STATIC, pyatspi.ROLE_LABEL)
APP_BUS_NAME = "ro.vestrana.Vestrana"


class NotificationRecorder:
    """tests/support/notification_recorder.py: what is posted, and a hand on its buttons."""

    def __init__(self):
        self.process = subprocess.Popen(["/usr/bin/python3", RECORDER], stdin=subprocess.PIPE,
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


class ReminderTest(unittest.TestCase):
    def setUp(self):
        self.dirs = AppDirs()
        self.addCleanup(self.dirs.remove)
        self.recorder = NotificationRecorder()
        self.addCleanup(self.recorder.stop)
        self.addCleanup(stop_resident_reminder)
        self.logs = []
        self.apps = []

    @property
    def autostart_file(self):
        return os.path.join(self.dirs.config, "autostart", "ro.vestrana.Vestrana.desktop")

    def preferences(self):
        with open(self.dirs.preferences_file, encoding="utf-8") as f:
            return json.load(f)

    def journal_rows(self):
        path = os.path.join(self.dirs.data, "vestrana", "journal.sqlite")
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

    def start_as_login_would(self, env):
        """Runs the login entry's command line with the user's folders."""
        with open(self.autostart_file, encoding="utf-8") as f:
            exec_line = next(line for line in f.read().splitlines() if line.startswith("Exec="))
        argv = shlex.split(exec_line[len("Exec="):])
        log_path = os.path.join(self.dirs.root, "reminder.log")
        self.logs.append(log_path)
        full_env = dict(os.environ)
        full_env.update(self.dirs.env())
        full_env.update(env)
        # What the app its button starts draws on.
        full_env["QT_QPA_PLATFORM"] = PLATFORM
        with open(log_path, "wb") as log:
            return subprocess.Popen(argv, env=full_env, stdin=subprocess.DEVNULL, stdout=log,
                                    stderr=subprocess.STDOUT)

    def tearDown(self):
        for path in self.logs + [app.log_path for app in self.apps]:
            with open(path, encoding="utf-8", errors="replace") as f:
                print(f"--- {os.path.basename(path)} ---\n{f.read()[-3000:]}", file=sys.stderr)

    def test_set_shown_snoozed_started_and_switched_off(self):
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
        started_pid = bus_name_pid(APP_BUS_NAME)
        os.kill(started_pid, signal.SIGTERM)
        wait_until(lambda: bus_name_pid(APP_BUS_NAME) is None, "the app started by the reminder to end")

        # Off: the entry goes, and so does the resident, without another notification.
        app = self.start_app()
        self.open_sheet(app)
        app.press(TOGGLE, "Memento zilnic")
        app.expect_checked(TOGGLE, "Memento zilnic", False)
        app.find(TEXT, "Mementoul este oprit")
        wait_until(lambda: not os.path.exists(self.autostart_file), "the login entry removed")
        self.assertEqual(resident.wait(timeout=10), 0)
        self.assertTrue(self.recorder.calls.empty())


if __name__ == "__main__":
    unittest.main()
