#!/usr/bin/python3
"""Ending the app well: a confirmed close and Ctrl+Q stop the running session as
its stop button does; SIGTERM and SIGINT end the app the orderly way with the
session written as interrupted at once; every way out exits with status 0."""

import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vestrana_a11y import BUTTON, RADIO, AppTestCase, wait_until  # noqa: E402

import pyatspi  # noqa: E402

PLAY = "Pornește binecuvântarea"
DURATION_TILE = "Durata curentă: 1 min. Apasă pentru a schimba."
DURATION_45 = "Durata curentă: 45 s. Apasă pentru a schimba."
CLOSE_QUESTION = "Sesiunea este în desfășurare. O închei?"


class ExitTest(AppTestCase):
    @property
    def journal_file(self):
        return os.path.join(self.dirs.data, "vestrana", "journal.sqlite")

    def journal_rows(self):
        out = subprocess.run(["sqlite3", self.journal_file,
                              "SELECT outcome, played_ms FROM sessions ORDER BY id"],
                             capture_output=True, text=True, timeout=20, check=True).stdout
        return [(o, int(ms)) for o, ms in (line.split("|") for line in out.split())]

    def exit_code(self, timeout=15):
        try:
            return self.app.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.fail(f"vestrana still running {timeout} s after being asked to quit:\n{self.app.log()}")

    def start_session(self):
        # 45 s once chosen is kept across restarts.
        wait_until(lambda: self.app._nodes(BUTTON, DURATION_45) or self.app._nodes(BUTTON, DURATION_TILE),
                   "the duration tile")
        if not self.app._nodes(BUTTON, DURATION_45):
            self.app.press(BUTTON, DURATION_TILE)
            self.app.press(RADIO, "45 s")
            self.app.find(BUTTON, DURATION_45)
        self.app.press(BUTTON, PLAY)
        self.app.find(BUTTON, "Oprește")
        # Some sound heard, so the entry in the journal has played time.
        self.app.wait_for_elapsed(3)

    def key(self, *keys):
        # No window manager under the test display: give the window X's input focus directly.
        subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.app.process.pid), "--name",
                        "Vestrana", "windowfocus", "--sync"], check=True, timeout=10)
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True, timeout=10)

    def test_ctrl_q_confirmed_stops_the_session(self):
        self.start_session()
        self.key("ctrl+q")
        dialog = self.app.find((pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT, pyatspi.ROLE_PANEL), CLOSE_QUESTION)
        self.assertTrue(dialog)
        # Answering "go on" keeps the app and the session.
        self.app.press(BUTTON, "Continuă sesiunea")
        self.app.find(BUTTON, "Oprește")
        self.assertTrue(self.app.is_running())
        self.key("ctrl+q")
        self.app.press(BUTTON, "Închide")
        self.assertEqual(self.exit_code(), 0, self.app.log())
        rows = self.journal_rows()
        self.assertEqual([o for o, _ in rows], ["stopped"], rows)
        self.assertGreaterEqual(rows[0][1], 2000, rows)

    def test_quit_signals_interrupt_the_session_and_exit_cleanly(self):
        for signo in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=signo.name):
                self.start_session()
                sent = time.monotonic()
                self.app.process.send_signal(signo)
                self.assertEqual(self.exit_code(), 0, self.app.log())
                self.assertLess(time.monotonic() - sent, 10)
                outcome, played = self.journal_rows()[-1]
                self.assertEqual(outcome, "interrupted")
                self.assertGreaterEqual(played, 2000)
                self.app = type(self.app)(self.dirs, name=f"after-{signo.name}")
                self.app.start()

    def test_idle_quits_exit_cleanly(self):
        self.key("ctrl+q")
        self.assertEqual(self.exit_code(), 0, self.app.log())
        self.app = type(self.app)(self.dirs, name="idle-term")
        self.app.start()
        self.app.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.exit_code(), 0, self.app.log())
        self.assertFalse(os.path.exists(self.journal_file) and self.journal_rows(), "no session, no entry")


if __name__ == "__main__":
    unittest.main()
