#!/usr/bin/python3
"""The installed app driven from the keyboard alone: Tab through the controls,
open and close the About page and the formula screen, play, pause, resume,
refuse to quit mid-session, stop, and play a whole session to its end. The accessibility tree is only read, never used to act."""

import os
import subprocess
import sys
import unittest

import pyatspi

sys.path.insert(0, os.path.join(os.environ["VESTRANA_SOURCE_DIR"], "tests", "e2e"))

from test_playback import output_rms  # noqa: E402
from vestrana_a11y import ANY_ROLE, BUTTON, HEADING, RADIO, TOGGLE, AppTestCase, _reachable_nodes, wait_until  # noqa: E402

PLAY = "Pornește binecuvântarea"
FORMULA_TILE = "FORMULĂ SPECIALĂ: +. Apasă pentru a schimba."
ABOUT = "Despre Vestrana"
DURATION = "Durata curentă: 1 min. Apasă pentru a schimba."


def switch(label, on):
    """A switch is named by its label alone; `on` is its checked state, checked apart."""
    return label


class KeyboardSessionTest(AppTestCase):
    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True, timeout=10)

    def focused_name(self):
        self.app.root.clear_cache()
        for n in _reachable_nodes(self.app.root):
            state = n.getState()
            if state.contains(pyatspi.STATE_FOCUSED) and state.contains(pyatspi.STATE_VISIBLE) and n.name:
                return n.name
        return None

    def next_focus(self):
        self.key("Tab")
        return wait_until(self.focused_name, "a control to take the focus", timeout=5)

    def tab_round(self):
        """The names Tab reaches, in order, until the first one comes round again."""
        names = [self.next_focus()]
        for _ in range(40):
            now = self.next_focus()
            if now == names[0]:
                return names
            names.append(now)
        raise AssertionError(f"Tab never came round: {names}")

    def tab_to(self, name):
        for _ in range(40):
            if self.next_focus() == name:
                return
        raise AssertionError(f"{name!r} never took the focus")

    def test_a_whole_session_from_the_keyboard(self):
        app = self.app
        # No window manager under the test display: give the window X's input focus directly.
        subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.process.pid), "--name", "Vestrana",
                        "windowfocus", "--sync"], check=True, timeout=10)

        # Every control of the idle view is on the Tab path, top to bottom.
        order = self.tab_round()
        self.assertEqual(order, ["Memento", "Sunet", ABOUT, DURATION, "REPETĂRI: 1×. Apasă pentru a schimba.", FORMULA_TILE,
                                 switch("Gong", False), switch("Muzică de fundal", True),
                                 switch("Formulă de mulțumire", False), "Jurnal", PLAY])

        # The About page opens with Enter, names the installed version, and closes with Escape.
        self.tab_to(ABOUT)
        self.key("Return")
        app.find(HEADING, ABOUT)
        version = subprocess.run([app.binary, "--version"], capture_output=True, text=True, check=True,
                                 timeout=10).stdout.split()[-1]
        app.find(ANY_ROLE, f"Versiunea {version}")
        self.key("Escape")
        app.expect_gone(HEADING, ABOUT)

        # The formula screen opens with Enter and closes with Escape.
        self.tab_to(FORMULA_TILE)
        self.key("Return")
        app.find(RADIO, "Autobinecuvântare, Formula de autobinecuvântare")
        self.key("Escape")
        app.expect_gone(RADIO, "Autobinecuvântare, Formula de autobinecuvântare")

        # Space toggles a switch that has the focus.
        self.tab_to(switch("Gong", False))
        self.key("space")
        app.expect_checked(TOGGLE, switch("Gong", True), True)
        self.key("space")
        app.expect_checked(TOGGLE, switch("Gong", False), False)

        # Play with Enter; Space pauses and resumes; Escape asks, then stops.
        self.tab_to(PLAY)
        self.key("Return")
        app.find(BUTTON, "Oprește")
        app.find(BUTTON, "Pauză")
        self.key("space")
        app.find(BUTTON, "Continuă")
        self.key("space")
        app.find(BUTTON, "Pauză")
        # Ctrl+Q mid-session asks first; Escape keeps the session going.
        self.key("ctrl+q")
        app.find(HEADING, "Sesiunea este în desfășurare. O închei?")
        app.find(BUTTON, "Continuă sesiunea")
        self.key("Escape")
        app.expect_gone(HEADING, "Sesiunea este în desfășurare. O închei?")
        app.find(BUTTON, "Pauză")
        self.assertIsNone(app.process.poll(), "the app quit without asking")
        # Escape asks the same question, with going on focused: Tab, then Enter, stops.
        # The last question's closing transition can still hold the key focus for a moment.
        for attempt in range(3):
            self.key("Escape")
            try:
                app.find(HEADING, "Sesiunea este în desfășurare. O închei?", timeout=3)
                break
            except AssertionError:
                if attempt == 2:
                    raise
        self.key("Tab")
        self.key("Return")
        app.find(BUTTON, PLAY)

        # A whole session (one minute of music), then Escape acts as "Înapoi".
        self.tab_to(PLAY)
        self.key("Return")
        app.find(ANY_ROLE, "Repetarea curentă 1 din 1")
        # The music fades in over its first seconds.
        wait_until(lambda: output_rms(1.0) > 0.005, "the music to be heard (the installed audio module loaded)",
                   timeout=20)
        app.find(ANY_ROLE, "Sesiune completă. 1 repetare de 1 min finalizată.", timeout=120)
        self.key("Escape")
        app.find(BUTTON, PLAY)


if __name__ == "__main__":
    unittest.main(verbosity=2)
