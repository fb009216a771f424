#!/usr/bin/python3
"""The microphone choice, through the accessibility tree, with a second, silent
input on the test audio server beside the test microphone: the recording sheet
offers both, a take records from the one chosen (the silent one brings the
"hears nothing" hint), and the choice is there again after a restart."""

import json
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pyatspi  # noqa: E402

from vestrana_a11y import ANY_ROLE, BUTTON, RADIO, AppTestCase, wait_until  # noqa: E402

FORMULA_TILE = "FORMULĂ SPECIALĂ: {}. Apasă pentru a schimba."
DEFAULT_INPUT = "Microfonul implicit al sistemului"
# The audio server's own description of a null source.
SILENT_INPUT = "Null Input"
SILENCE_HINT = "Nu se aude nimic. Verifică microfonul."


class InputDeviceTest(AppTestCase):
    def setUp(self):
        # Present before the app starts, as a second sound card would be.
        out = subprocess.run(["pactl", "load-module", "module-null-source", "source_name=vestrana_silent_mic"],
                             capture_output=True, text=True, timeout=20, check=True)
        module = out.stdout.strip()
        self.addCleanup(subprocess.run, ["pactl", "unload-module", module], timeout=20)
        super().setUp()

    def open_recording_sheet(self):
        self.app.press(BUTTON, FORMULA_TILE.format("+"))
        self.app.press(BUTTON, "+ Nou")
        self.app.find(BUTTON, "Începe")

    def hint_shown(self):
        # The hint is in the tree all along, hidden until the take hears nothing.
        return any(n.getState().contains(pyatspi.STATE_VISIBLE) for n in self.app._nodes(ANY_ROLE, SILENCE_HINT))

    def stored_choice(self):
        with open(self.dirs.preferences_file, encoding="utf-8") as f:
            return json.load(f).get("recording_input_device")

    def test_chosen_input_is_recorded_and_kept(self):
        app = self.app
        self.open_recording_sheet()
        app.expect_checked(RADIO, DEFAULT_INPUT, True)
        app.expect_checked(RADIO, "Test_microphone", False)
        app.press(RADIO, SILENT_INPUT)
        app.expect_checked(RADIO, SILENT_INPUT, True)
        app.expect_checked(RADIO, DEFAULT_INPUT, False)

        # The silent input, not the default test microphone with its sine, is what the take hears.
        app.press(BUTTON, "Începe")
        app.find(BUTTON, "Oprește", timeout=5)
        self.assertFalse(self.hint_shown())
        wait_until(self.hint_shown, "the hint that nothing is heard", timeout=10)
        app.press(BUTTON, "Anulează")
        app.expect_gone(BUTTON, "Începe")
        self.assertEqual(self.stored_choice(), "vestrana_silent_mic")

        app.stop()
        app.start()
        self.open_recording_sheet()
        app.expect_checked(RADIO, SILENT_INPUT, True)

        # Back to the default: the test microphone is heard, so no hint comes.
        app.press(RADIO, DEFAULT_INPUT)
        app.press(BUTTON, "Începe")
        app.find(BUTTON, "Oprește", timeout=5)
        time.sleep(3.5)  # proves no hint comes within the silence it waits for: a short bound
        self.assertFalse(self.hint_shown())
        app.press(BUTTON, "Anulează")
        self.assertIsNone(self.stored_choice())


if __name__ == "__main__":
    unittest.main()
