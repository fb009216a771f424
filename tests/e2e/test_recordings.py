#!/usr/bin/python3
"""Recordings made with the test microphone, through the accessibility tree:
record, name, select, play, find again after a restart, rename and delete from
the row's menu; and a take cut short by a hard kill, while recording or while
it is being named, leaves nothing behind that the list does not name."""

import glob
import json
import os
import subprocess
import sys
import time
import unittest

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vestrana_a11y import ANY_ROLE, BUTTON, HEADING, RADIO, AppTestCase, _reachable_nodes, wait_until  # noqa: E402

FORMULA_TILE = "FORMULĂ SPECIALĂ: {}. Apasă pentru a schimba."
MUSIC_ONLY = "Fără formulă, Doar muzica de binecuvântare"
MENU_ENTRY = (pyatspi.ROLE_MENU_ITEM,)


class RecordingsTest(AppTestCase):
    @property
    def recordings_dir(self):
        return os.path.join(self.dirs.data, "vestrana", "recordings")

    def recordings_on_disk(self):
        return glob.glob(os.path.join(self.recordings_dir, "recording_*.m4a"))

    def takes_in_progress(self):
        return glob.glob(os.path.join(self.recordings_dir, ".recording_*.part.m4a"))

    def listed_files(self):
        """The files the stored recordings list names."""
        stored = json.loads(self.stored_preferences().get("custom_recordings", "[]"))
        return sorted(r["filePath"] for r in stored)

    def files_in_folder(self):
        return sorted(os.path.join(self.recordings_dir, n) for n in os.listdir(self.recordings_dir))

    def row_starting(self, prefix):
        """The recording row whose name starts with prefix (its length varies by a tick)."""
        def rows():
            self.app.root.clear_cache()
            return [n for n in _reachable_nodes(self.app.root)
                    if n.getRole() == pyatspi.ROLE_RADIO_BUTTON and n.name.startswith(prefix)] or None
        try:
            return wait_until(rows, f"a row named {prefix!r}...")[0]
        except AssertionError as e:
            raise AssertionError(f"{e}\nreachable:\n  " + "\n  ".join(self.app.reachable_names())) from None

    def type_name(self, text):
        """Replaces the name field's text from the keyboard (Qt 6.4 offers no editable-text interface)."""
        def focused_field():
            # The naming view replaces the recording view: a node found during
            # the change may already be gone, so look it up again until it has focus.
            self.app.root.clear_cache()
            try:
                field = self.app.find(ANY_ROLE, "Numele înregistrării")
                if field.getState().contains(pyatspi.STATE_FOCUSED):
                    return field
                field.queryComponent().grabFocus()
            except NotImplementedError:
                pass
            return None
        wait_until(focused_field, "the name field to take focus")
        # No window manager under the test display: give the window X's input focus directly.
        subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.app.process.pid), "--name", "Vestrana",
                        "windowfocus", "--sync"], check=True, timeout=10)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a", "BackSpace"], check=True, timeout=10)
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True, timeout=30)

    def record(self, name, seconds=2.5):
        """Records a take on the formula screen and saves it under name."""
        self.app.press(BUTTON, "+ Nou")
        self.app.press(BUTTON, "Începe")
        time.sleep(seconds)
        self.app.press(BUTTON, "Oprește")
        self.type_name(name)
        self.app.press(BUTTON, "Salvează")
        return self.row_starting(f"{name}, ")

    def choose_from_menu(self, name, entry):
        """Opens a recording's options and picks an entry, as a screen reader reaches them."""
        self.app.press(BUTTON, f"Opțiuni pentru {name}")
        self.app.press(MENU_ENTRY, entry)
        self.app.expect_gone(MENU_ENTRY, entry)

    def back_home(self, formula):
        """Waits until the formula screen has left and the home tile shows formula.

        A page pushed while the last one is still sliding out would stand beside it."""
        self.app.expect_gone(HEADING, "Formulă")
        self.app.find(BUTTON, FORMULA_TILE.format(formula))

    def select(self, name):
        """Chooses a recording by its name on the formula screen."""
        self.app.press(RADIO, self.row_starting(f"{name}, ").name)
        self.back_home(name)

    def stored_preferences(self):
        with open(self.dirs.preferences_file, encoding="utf-8") as f:
            return {k: v for k, v in json.load(f).items() if not k.startswith("window_")}

    def test_record_name_select_play_rename_delete(self):
        app = self.app
        app.press(BUTTON, FORMULA_TILE.format("+"))
        tile = self.record("Formula mea")
        self.assertFalse(tile.getState().contains(pyatspi.STATE_CHECKED))
        self.assertEqual(len(self.recordings_on_disk()), 1)

        self.select("Formula mea")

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

        # Renaming keeps the recording selected, under its new name. The name is
        # ASCII: xdotool types other letters by remapping a key, which Qt can miss.
        app.press(BUTTON, FORMULA_TILE.format("Formula mea"))
        self.choose_from_menu("Formula mea", "Redenumește")
        app.find(HEADING, "Redenumește")
        self.type_name("Formula de seara")
        app.press(BUTTON, "Salvează")
        app.expect_gone(HEADING, "Redenumește")
        self.assertTrue(self.row_starting("Formula de seara, ").getState().contains(pyatspi.STATE_CHECKED))
        app.expect_absent(BUTTON, "Opțiuni pentru Formula mea")
        app.press(BUTTON, "Înapoi")
        self.back_home("Formula de seara")

        # Deleting the selected recording falls back to music only and removes its file.
        app.press(BUTTON, FORMULA_TILE.format("Formula de seara"))
        self.choose_from_menu("Formula de seara", "Șterge")
        app.find(HEADING, "Ștergi înregistrarea?")
        app.find(ANY_ROLE, "Înregistrarea „Formula de seara” va fi ștearsă. "
                           "Această acțiune nu poate fi anulată.")
        app.press(BUTTON, "Șterge")
        app.expect_checked(RADIO, MUSIC_ONLY, True)
        app.expect_gone(BUTTON, "Opțiuni pentru Formula de seara")
        self.assertEqual([n for n in app.reachable_names() if "Opțiuni pentru" in n], [])
        self.assertEqual(os.listdir(self.recordings_dir), [])
        app.press(BUTTON, "Înapoi")
        self.back_home("+")

    def test_take_cut_short_by_a_crash_leaves_nothing_behind(self):
        app = self.app
        app.press(BUTTON, FORMULA_TILE.format("+"))
        self.record("Prima")
        self.record("A doua", seconds=1.5)
        self.select("Prima")
        finished = sorted(self.recordings_on_disk())
        self.assertEqual(len(finished), 2)

        def both_stored():
            stored = self.stored_preferences()
            return ('"name":"A doua"' in stored.get("custom_recordings", "")
                    and stored.get("formula_id", "").startswith("recording_")) and stored
        before = wait_until(both_stored, "both recordings and the selection in preferences.json")

        app.press(BUTTON, FORMULA_TILE.format("Prima"))
        app.press(BUTTON, "+ Nou")
        app.press(BUTTON, "Începe")
        app.find(BUTTON, "Oprește")
        part = wait_until(lambda: [p for p in self.takes_in_progress() if os.path.getsize(p) > 0],
                          "the take's part file to fill")
        app.kill_hard()
        self.assertEqual(self.takes_in_progress(), part)

        app.start()
        app.find(BUTTON, FORMULA_TILE.format("Prima"))
        self.assertEqual(self.takes_in_progress(), [])
        self.assertEqual(sorted(self.recordings_on_disk()), finished)
        self.assertEqual(self.stored_preferences(), before)
        self.assertIn("Removed an unfinished take: " + part[0], app.log())

        # Killed while the next take is being named: it was never saved, so the
        # next start finds only listed files. Twice, as a user might.
        for attempt in range(2):
            app.press(BUTTON, FORMULA_TILE.format("Prima"))
            app.press(BUTTON, "+ Nou")
            app.press(BUTTON, "Începe")
            time.sleep(1.5)
            app.press(BUTTON, "Oprește")
            app.find(ANY_ROLE, "Numele înregistrării")
            self.assertEqual(len(self.takes_in_progress()), 1, self.files_in_folder())
            self.assertEqual(sorted(self.recordings_on_disk()), finished)
            app.kill_hard()
            app.start()
            app.find(BUTTON, FORMULA_TILE.format("Prima"))
            self.assertEqual(self.files_in_folder(), self.listed_files())
            self.assertEqual(self.listed_files(), finished)

        # Both are still listed, and each plays when chosen by its name.
        shown = "Prima"
        for name in ("A doua", "Prima"):
            app.press(BUTTON, FORMULA_TILE.format(shown))
            self.select(name)
            app.press(BUTTON, "Pornește binecuvântarea")
            app.find(ANY_ROLE, f"Se redă înregistrarea: {name}")
            app.press(BUTTON, "Oprește")
            app.find(BUTTON, "Pornește binecuvântarea")
            shown = name

if __name__ == "__main__":
    unittest.main(verbosity=2)
