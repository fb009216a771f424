#!/usr/bin/python3
"""A recording made with the test microphone, through the accessibility tree:
record, name, select, play, and find it again after a restart."""

import glob
import os
import subprocess
import sys
import time
import unittest

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vestrana_a11y import ANY_ROLE, BUTTON, AppTestCase, _reachable_nodes, wait_until  # noqa: E402

FORMULA_TILE = "FORMULĂ SPECIALĂ: {}. Apasă pentru a schimba."


class RecordingsTest(AppTestCase):
    def recordings_on_disk(self):
        return glob.glob(os.path.join(self.dirs.data, "vestrana", "recordings", "recording_*.m4a"))

    def row_starting(self, prefix):
        """The recording row whose name starts with prefix (its length varies by a tick)."""
        def rows():
            self.app.root.clear_cache()
            return [n for n in _reachable_nodes(self.app.root)
                    if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name.startswith(prefix)] or None
        try:
            return wait_until(rows, f"a row named {prefix!r}...")[0]
        except AssertionError as e:
            raise AssertionError(f"{e}\nreachable:\n  " + "\n  ".join(self.app.reachable_names())) from None

    def type_name(self, text):
        """Replaces the name field's text from the keyboard (Qt 6.4 offers no editable-text interface)."""
        field = self.app.find(ANY_ROLE, "Numele înregistrării")
        field.queryComponent().grabFocus()
        wait_until(lambda: field.getState().contains(pyatspi.STATE_FOCUSED), "the name field to take focus")
        # No window manager under the test display: give the window X's input focus directly.
        subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.app.process.pid), "--name", "Vestrana",
                        "windowfocus", "--sync"], check=True, timeout=10)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a", "BackSpace"], check=True, timeout=10)
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True, timeout=30)

    def test_record_name_select_play(self):
        app = self.app
        app.press(BUTTON, FORMULA_TILE.format("+"))
        app.press(BUTTON, "Adaugă înregistrare nouă")
        app.press(BUTTON, "Începe")
        time.sleep(2.5)
        app.press(BUTTON, "Oprește")
        self.type_name("Formula mea")
        app.press(BUTTON, "Salvează")

        tile = self.row_starting("Formula mea, 0:0")
        self.assertNotIn("selectat", tile.name)
        self.assertEqual(len(self.recordings_on_disk()), 1)

        app.press(BUTTON, tile.name)
        app.find(BUTTON, FORMULA_TILE.format("Formula mea"))

        app.press(BUTTON, "Pornește binecuvântarea")
        app.find(ANY_ROLE, "Se redă înregistrarea: Formula mea")
        app.find(BUTTON, "Pauză")
        app.press(BUTTON, "Oprește")
        app.find(BUTTON, "Pornește binecuvântarea")

        # The selection survives a restart, and the recording with it.
        app.stop()
        app.start()
        app.find(BUTTON, FORMULA_TILE.format("Formula mea"))
        self.assertEqual(len(self.recordings_on_disk()), 1)

if __name__ == "__main__":
    unittest.main(verbosity=2)
