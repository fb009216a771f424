#!/usr/bin/python3
"""The practice journal through the accessibility tree: sessions that complete
or are stopped appear with their state words, a session killed mid-way is
found interrupted after a restart, and a damaged journal file is kept aside."""

import csv
import datetime
import glob
import os
import re
import subprocess
import sys
import unittest

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vestrana_a11y import ANY_ROLE, BUTTON, HEADING, RADIO, AppTestCase, VestranaApp, _reachable_nodes, wait_until  # noqa: E402

PLAY = "Pornește binecuvântarea"
DURATION_TILE = "Durata curentă: 1 min. Apasă pentru a schimba."
ENTRY = (pyatspi.ROLE_LIST_ITEM,)


class JournalTest(AppTestCase):
    def app_env(self):
        # A session is saved every second instead of every 30 s.
        return {"VESTRANA_JOURNAL_CHECKPOINT_MS": "1000"}

    @property
    def journal_file(self):
        return os.path.join(self.dirs.data, "vestrana", "journal.sqlite")

    def stored_played_ms(self):
        """The played time the journal file holds for its one session, or None."""
        out = subprocess.run(["sqlite3", self.journal_file, "SELECT played_ms FROM sessions"],
                             capture_output=True, text=True, timeout=20).stdout.split()
        return int(out[0]) if len(out) == 1 else None

    def entries(self):
        """The names of the journal's session rows on screen, top first."""
        self.app.root.clear_cache()
        return [n.name for n in _reachable_nodes(self.app.root) if n.getRole() in ENTRY and n.name]

    def wait_for_entries(self, patterns):
        """Waits until the rows, top first, match the regular expressions."""
        def matching():
            names = self.entries()
            ok = len(names) == len(patterns) and all(re.fullmatch(p, n) for p, n in zip(patterns, names))
            return names if ok else None
        try:
            return wait_until(matching, f"journal rows {patterns}")
        except AssertionError as e:
            raise AssertionError(f"{e}\nrows: {self.entries()}") from None

    def open_journal(self):
        self.app.press(BUTTON, "Jurnal")
        self.app.find(HEADING, "Jurnal")

    def choose_45_seconds(self):
        self.app.press(BUTTON, DURATION_TILE)
        self.app.press(RADIO, "45 s")

    def export_as(self, name, suggested):
        """Opens the chooser from "Exportă CSV", types name over the suggested one and saves."""
        app = self.app
        app.press(BUTTON, "Exportă CSV")
        # Qt 6.4's own chooser (no portal under the test display), in Romanian.
        app.find((pyatspi.ROLE_DIALOG,), "Exportă jurnalul")

        def name_field():
            app.root.clear_cache()
            return [n for n in _reachable_nodes(app.root) if n.getRole() == pyatspi.ROLE_TEXT
                    and n.getState().contains(pyatspi.STATE_SHOWING)] or None
        field = wait_until(name_field, "the chooser's file name field")[0]
        text = field.queryText()
        self.assertEqual(text.getText(0, text.characterCount), suggested)
        # Its name field and buttons lie inside the window, the field wide enough for a name.
        _, _, ww, wh = app.window_extents()
        e = field.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        self.assertTrue(e.width >= 150 and 0 <= e.x and e.x + e.width <= ww and e.y + e.height <= wh,
                        (e.x, e.y, e.width, e.height, ww, wh))
        app.expect_placed(BUTTON, "Salvează")
        # The page beneath is out of reach meanwhile.
        app.expect_absent(BUTTON, "Exportă CSV")
        field.queryComponent().grabFocus()
        wait_until(lambda: field.getState().contains(pyatspi.STATE_FOCUSED), "the name field to take focus")
        # No window manager under the test display: give the window X's input focus directly.
        subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.process.pid), "--name", "Vestrana",
                        "windowfocus", "--sync"], check=True, timeout=10)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a", "BackSpace"], check=True, timeout=10)
        subprocess.run(["xdotool", "type", "--delay", "20", name], check=True, timeout=30)
        wait_until(lambda: text.getText(0, text.characterCount) == name, f"the name field to read {name!r}")
        # Pressed as a screen reader does: the field keeps the focus.
        app.press(BUTTON, "Salvează")

    def test_completed_and_stopped_sessions_are_listed(self):
        app = self.app
        self.choose_45_seconds()
        app.press(BUTTON, PLAY)
        app.find(ANY_ROLE, "Sesiune completă. 1 repetare de 45 s finalizată.", timeout=120)
        app.press(BUTTON, "Înapoi")

        app.press(BUTTON, PLAY)
        app.find(BUTTON, "Oprește")
        self.app.wait_for_elapsed(3)
        app.press(BUTTON, "Oprește")
        app.find(BUTTON, PLAY)

        self.open_journal()
        day = r"\d{1,2} [a-z]+ \d{4}, \d\d:\d\d"
        self.wait_for_entries([
            day + r", Doar muzică, 0 din 1 repetare, (3|4|5|6) s, oprită",
            day + r", Doar muzică, 1 din 1 repetare, (4[5-9]|5\d) s, finalizată",
        ])
        app.find(ANY_ROLE, "Serie curentă: 1 zi")
        app.find(ANY_ROLE, "Cea mai lungă serie: 1 zi")
        app.screenshot("journal")

        # Exported through the file chooser, which offers today's file in the documents folder;
        # the user types a name of their own, without ".csv", in the app's own window.
        docs = os.path.join(self.dirs.home, "Documents")
        os.makedirs(docs, exist_ok=True)
        suggested = f"jurnal-vestrana-{datetime.date.today().isoformat()}.csv"
        csv_path = os.path.join(docs, "jurnalul-meu.csv")
        self.export_as("jurnalul-meu", suggested)
        app.find(ANY_ROLE, "Jurnalul a fost salvat în " + csv_path, timeout=20)
        with open(csv_path, encoding="utf-8", newline="") as f:
            rows = list(csv.reader(f))
        self.assertEqual(len(rows), 3, rows)
        self.assertEqual(rows[0][-1], "outcome")
        self.assertEqual(sorted(r[-1] for r in rows[1:]), ["completed", "stopped"], rows)

        # Over a file that is there: replaced only once the user says so.
        with open(csv_path, "w", encoding="utf-8") as f:
            f.write("vechi\n")
        self.export_as("jurnalul-meu.csv", suggested)
        app.find(ANY_ROLE, "Fișierul „jurnalul-meu.csv” există deja în " + docs
                 + ". Conținutul lui va fi înlocuit cu jurnalul.")
        app.press(BUTTON, "Înlocuiește")
        wait_until(lambda: open(csv_path, encoding="utf-8").read().startswith("id,"), "the file replaced")

        app.stop()
        check = subprocess.run(["sqlite3", self.journal_file, "PRAGMA integrity_check"], capture_output=True,
                               text=True, timeout=20)
        self.assertEqual(check.stdout.strip(), "ok", check.stderr)
        rows = subprocess.run(["sqlite3", self.journal_file, "SELECT outcome FROM sessions ORDER BY id"],
                              capture_output=True, text=True, timeout=20).stdout.split()
        self.assertEqual(rows, ["completed", "stopped"])

    def test_session_killed_midway_is_interrupted_after_restart(self):
        app = self.app
        self.choose_45_seconds()
        app.press(BUTTON, PLAY)
        app.find(BUTTON, "Oprește")
        # Killed once a checkpoint has saved a few seconds of sound, before the end.
        wait_until(lambda: (self.stored_played_ms() or 0) >= 3000, "a checkpoint with 3 s played", timeout=20)
        app.kill_hard()
        played = self.stored_played_ms()

        self.app = VestranaApp(self.dirs, name="restarted")
        self.app.start()
        self.open_journal()
        self.wait_for_entries([rf".*, Doar muzică, 0 din 1 repetare, {(played + 500) // 1000} s, întreruptă"])
        self.app.find(ANY_ROLE, "Serie curentă: 0 zile")

    def test_damaged_journal_is_kept_aside_and_a_fresh_one_starts(self):
        self.app.stop()
        # A damaged file on its own: no log of writes beside it to rebuild it from.
        for suffix in ("-wal", "-shm"):
            if os.path.exists(self.journal_file + suffix):
                os.remove(self.journal_file + suffix)
        garbage = b"not a journal at all\n" * 300
        with open(self.journal_file, "wb") as f:
            f.write(garbage)

        self.app = VestranaApp(self.dirs, name="damaged")
        self.app.start()
        self.open_journal()
        self.app.find(ANY_ROLE, "Nicio sesiune notată încă. Fiecare binecuvântare ascultată își va găsi locul aici.")
        # The journal opens on its own thread; the line can be in the tree before it has.
        kept = wait_until(lambda: glob.glob(self.journal_file + ".corrupt-*"), "the damaged journal kept aside")
        self.assertEqual(len(kept), 1, os.listdir(os.path.dirname(self.journal_file)))
        with open(kept[0], "rb") as f:
            self.assertEqual(f.read(), garbage)
        wait_until(lambda: kept[0] in self.app.log(), "a log line naming the kept file")
        self.app.press(BUTTON, "Înapoi")
        self.app.find(BUTTON, PLAY)


if __name__ == "__main__":
    unittest.main()
