#!/usr/bin/python3
"""The session configuration, set up through the accessibility tree as a
screen-reader user would, survives a hard kill; an unreadable preferences file
is set aside; the window follows the desktop's light/dark preference."""

import glob
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vestrana_a11y import (BUTTON, HEADING, RADIO, SPIN, TOGGLE, AppDirs, FakeSettingsPortal,  # noqa: E402
                           VestranaApp, mean_lightness, wait_until)


def duration(label):
    return f"Durata curentă: {label}. Apasă pentru a schimba."


def tile(caption, value):
    return f"{caption}: {value}. Apasă pentru a schimba."


def switch(label, on):
    """A switch is named by its label alone; `on` is its checked state, checked apart."""
    return label


FORMULA1 = "Dumnezeu Tatăl, Formula de binecuvântare a lui Dumnezeu Tatăl"
# Offered to women only: listed exactly when the configured gender is female.
FORMULA6 = ("Starea de fericire a iubitului, "
            "Formula de binecuvântare pentru starea de fericire a iubitului")
MUSIC_ONLY = "Fără formulă, Doar muzica de binecuvântare"

DEFAULTS = [
    (BUTTON, duration("1 min")),
    (BUTTON, tile("REPETĂRI", "1×")),
    (BUTTON, tile("FORMULĂ SPECIALĂ", "+")),
    (TOGGLE, switch("Gong", False)),
    (TOGGLE, switch("Muzică de fundal", True)),
    (TOGGLE, switch("Formulă de mulțumire", False)),
]


class ConfigurationTest(unittest.TestCase):
    def setUp(self):
        self.dirs = AppDirs()
        self.addCleanup(self.dirs.remove)

    def start_app(self):
        app = VestranaApp(self.dirs)
        self.addCleanup(self._stop, app)
        return app.start()

    def _stop(self, app):
        app.stop()
        # CTest shows this only when the test fails.
        tail = "\n".join(app.log().splitlines()[-60:])
        print(f"--- vestrana log (pid {app.process.pid}) ---\n{tail}", file=sys.stderr)

    def expect_defaults(self, app):
        for roles, name in DEFAULTS:
            app.find(roles, name)
        app.expect_checked(TOGGLE, switch("Gong", False), False)
        app.expect_checked(TOGGLE, switch("Muzică de fundal", True), True)

    def test_configuration_survives_a_hard_kill(self):
        app = self.start_app()
        self.expect_defaults(app)
        app.screenshot("home-defaults")

        app.press(BUTTON, duration("1 min"))
        app.expect_checked(RADIO, "1 min", True)
        app.press(RADIO, "1 min 30 s")
        app.find(BUTTON, duration("1 min 30 s"))
        app.expect_gone(RADIO, "1 min 30 s")

        app.press(BUTTON, tile("REPETĂRI", "1×"))
        app.expect_checked(RADIO, "1", True)
        app.press(RADIO, "7")
        app.find(BUTTON, tile("REPETĂRI", "7×"))
        app.expect_gone(RADIO, "7")

        # The custom wheel opens on the configured count; confirming keeps it.
        app.press(BUTTON, tile("REPETĂRI", "7×"))
        app.expect_checked(RADIO, "7", True)
        app.press(RADIO, "Altă valoare...")
        app.expect_gone(RADIO, "7")
        app.expect_value(SPIN, "Repetări", 7)
        app.press(BUTTON, "Confirmă selecția")
        app.expect_gone(BUTTON, "Confirmă selecția")
        app.find(BUTTON, tile("REPETĂRI", "7×"))

        app.press(BUTTON, tile("FORMULĂ SPECIALĂ", "+"))
        app.expect_checked(RADIO, MUSIC_ONLY, True)
        app.expect_absent(RADIO, FORMULA6)
        app.press(RADIO, FORMULA1)
        app.expect_gone(HEADING, "Formulă")
        app.find(BUTTON, tile("FORMULĂ SPECIALĂ", "Dumnezeu Tatăl"))

        # The gender lives on the formula screen; choosing the same formula again leaves it.
        app.press(BUTTON, tile("FORMULĂ SPECIALĂ", "Dumnezeu Tatăl"))
        app.expect_checked(RADIO, FORMULA1, True)
        app.expect_checked(RADIO, "Bărbat", True)
        app.press(RADIO, "Femeie")
        app.expect_checked(RADIO, "Femeie", True)
        app.expect_checked(RADIO, "Bărbat", False)
        app.find(RADIO, FORMULA6)
        app.screenshot("formula-screen-female")
        app.press(RADIO, FORMULA1)
        app.expect_gone(HEADING, "Formulă")
        app.find(BUTTON, tile("FORMULĂ SPECIALĂ", "Dumnezeu Tatăl"))

        app.press(TOGGLE, switch("Gong", False))
        app.expect_checked(TOGGLE, switch("Gong", True), True)

        # Every change is saved when it is made, not at exit: the last one is on
        # disk before the app is killed, and the ones before it were written first.
        def gong_saved():
            try:
                with open(self.dirs.preferences_file, encoding="utf-8") as f:
                    return json.load(f).get("bell_enabled") is True
            except (OSError, ValueError):
                return False
        wait_until(gong_saved, "the gong's switch saved to the preferences file")
        app.kill_hard()

        app = self.start_app()
        app.find(BUTTON, duration("1 min 30 s"))
        app.find(BUTTON, tile("REPETĂRI", "7×"))
        app.find(BUTTON, tile("FORMULĂ SPECIALĂ", "Dumnezeu Tatăl"))
        app.expect_checked(TOGGLE, switch("Gong", True), True)
        app.expect_checked(TOGGLE, switch("Muzică de fundal", True), True)
        app.expect_checked(TOGGLE, switch("Formulă de mulțumire", False), False)
        app.screenshot("home-restored")
        app.press(BUTTON, tile("FORMULĂ SPECIALĂ", "Dumnezeu Tatăl"))
        app.expect_checked(RADIO, FORMULA1, True)
        app.expect_checked(RADIO, "Femeie", True)
        app.find(RADIO, FORMULA6)

    def test_unreadable_preferences_are_set_aside(self):
        garbage = b"{\"repetitions\": 7,, not json \xff\xfe\n"
        os.makedirs(self.dirs.preferences_dir)
        with open(self.dirs.preferences_file, "wb") as f:
            f.write(garbage)

        app = self.start_app()
        self.expect_defaults(app)
        self.assertTrue(app.is_running(), app.log())
        aside = glob.glob(self.dirs.preferences_file + ".unreadable-*")
        self.assertEqual(len(aside), 1, os.listdir(self.dirs.preferences_dir))
        with open(aside[0], "rb") as f:
            self.assertEqual(f.read(), garbage)

        # The next save writes a fresh file and leaves the kept one alone.
        app.press(TOGGLE, switch("Gong", False))
        app.expect_checked(TOGGLE, switch("Gong", True), True)

        def saved():
            try:
                with open(self.dirs.preferences_file, encoding="utf-8") as f:
                    return json.load(f).get("bell_enabled") is True
            except (OSError, ValueError):
                return False

        wait_until(saved, "preferences.json with the gong switched on")
        with open(aside[0], "rb") as f:
            self.assertEqual(f.read(), garbage)

    def test_window_follows_the_desktop_colour_scheme(self):
        portal = FakeSettingsPortal(color_scheme=1)
        self.addCleanup(portal.stop)
        app = self.start_app()
        app.find(BUTTON, duration("1 min"))

        def window(name, looks_right):
            path = app.screenshot(name)
            return path if looks_right(mean_lightness(path)) else None

        # Polled: the theme blends over a short animation after each change.
        dark = wait_until(lambda: window("home-dark", lambda v: v < 0.3),
                          "a dark window while the desktop prefers dark")
        portal.change(2)
        light = wait_until(lambda: window("home-light", lambda v: v > 0.7),
                           "a light window after the desktop switched to light")
        print(f"screenshots: {dark} {light}", file=sys.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
