#!/usr/bin/python3
"""Audio files the user already has, imported through the file chooser: an Ogg
file becomes a listed recording (an AAC-LC mono file in the recordings folder)
that plays in a session; a file over a minute offers to keep its first minute;
a corrupt file adds nothing."""

import glob
import json
import os
import subprocess
import sys
import unittest

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vestrana_a11y import ANY_ROLE, BUTTON, HEADING, RADIO, AppTestCase, _reachable_nodes, wait_until  # noqa: E402

SHEET = (pyatspi.ROLE_DIALOG,)
# A file or folder in Qt's own chooser.
ROW = (pyatspi.ROLE_LIST_ITEM,)
FORMULA_TILE = "FORMULĂ SPECIALĂ: {}. Apasă pentru a schimba."


def make_ogg(path, seconds):
    wav = path + ".wav"
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", wav, "synth", str(seconds), "sine", "440",
                    "vol", "0.2"], check=True, timeout=60)
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav, "-c:a", "libvorbis", path],
                   check=True, timeout=120)
    os.remove(wav)


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", path],
                         check=True, timeout=30, capture_output=True, text=True).stdout
    data = json.loads(out)
    return data["streams"][0], data["format"]


class ImportTest(AppTestCase):
    def setUp(self):
        super().setUp()
        # The chooser opens in the music folder; the fixtures go there.
        self.music = os.path.join(self.dirs.home, "Music")
        os.makedirs(self.music, exist_ok=True)

    @property
    def recordings_dir(self):
        return os.path.join(self.dirs.data, "vestrana", "recordings")

    def recordings_on_disk(self):
        return sorted(glob.glob(os.path.join(self.recordings_dir, "*")) +
                      glob.glob(os.path.join(self.recordings_dir, ".*")))

    def click(self, node, double=False):
        """A real pointer click in the middle of a node (the chooser's rows show only as their labels)."""
        e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        # No --sync: it waits for a motion that never comes when the pointer is
        # already there (left by the run before), and the server keeps the order anyway.
        subprocess.run(["xdotool", "mousemove", str(e.x + e.width // 2), str(e.y + e.height // 2),
                        "click", "--repeat", "2" if double else "1", "--delay", "80", "1"], check=True, timeout=10)

    def choose_file(self, name):
        """Opens the chooser from the recordings section and picks name in the music folder."""
        self.app.press(BUTTON, "Importă fișier")

        def row():
            self.app.root.clear_cache()
            return [n for n in _reachable_nodes(self.app.root) if n.name == name] or None
        try:
            node = wait_until(row, f"the file {name!r} in the chooser")[0]
        except AssertionError as e:
            raise AssertionError(f"{e}\nreachable:\n  " + "\n  ".join(self.app.reachable_names())) from None
        self.click(node, double=True)

    def test_import_name_select_and_play(self):
        app = self.app
        make_ogg(os.path.join(self.music, "Vocea profesorului.ogg"), 20)
        source_before = open(os.path.join(self.music, "Vocea profesorului.ogg"), "rb").read()

        app.press(BUTTON, FORMULA_TILE.format("+"))
        self.choose_file("Vocea profesorului.ogg")
        app.find(SHEET, "Denumește înregistrarea")
        app.find(ANY_ROLE, "Durată: 20 s")
        app.press(BUTTON, "Salvează")
        row = wait_until(lambda: [n for n in _reachable_nodes(app.root)
                                  if n.getRole() == pyatspi.ROLE_RADIO_BUTTON
                                  and n.name.startswith("Vocea profesorului, 20 s")] or None,
                         "the imported recording's row")[0]
        self.assertNotIn("selectat", row.name)

        files = self.recordings_on_disk()
        self.assertEqual(len(files), 1, files)
        stream, fmt = probe(files[0])
        self.assertEqual((stream["codec_name"], stream["profile"], stream["channels"], stream["sample_rate"]),
                         ("aac", "LC", 1, "44100"))
        self.assertAlmostEqual(float(fmt["duration"]), 20.0, delta=0.1)
        with open(os.path.join(self.music, "Vocea profesorului.ogg"), "rb") as f:
            self.assertEqual(f.read(), source_before)

        app.press(RADIO, row.name)
        app.expect_gone(HEADING, "Formulă")
        app.find(BUTTON, FORMULA_TILE.format("Vocea profesorului"))
        app.press(BUTTON, "Pornește binecuvântarea")
        app.find(ANY_ROLE, "Se redă înregistrarea: Vocea profesorului", timeout=30)
        app.press(BUTTON, "Oprește")
        app.find(BUTTON, "Pornește binecuvântarea")
        self.assertNotIn("Failed to", "\n".join(l for l in app.log().splitlines() if "Recording" in l))

    def test_too_long_keeps_first_minute_and_corrupt_adds_nothing(self):
        app = self.app
        make_ogg(os.path.join(self.music, "Lung.ogg"), 90)
        with open(os.path.join(self.music, "Stricat.mp3"), "wb") as f:
            f.write(b"\xff\xfb" + b"nu este sunet " * 2000)

        app.press(BUTTON, FORMULA_TILE.format("+"))
        self.choose_file("Stricat.mp3")
        app.find(ANY_ROLE, "Fișierul nu este un fișier audio sau este deteriorat. "
                           "Alege un fișier mp3, m4a, ogg, flac sau wav.")
        app.press(BUTTON, "Închide")
        app.expect_gone(BUTTON, "Închide")
        self.assertEqual(self.recordings_on_disk(), [])

        self.choose_file("Lung.ogg")
        app.find(ANY_ROLE, "Fișierul durează 1 min 30 s, iar o formulă poate avea cel mult 1 min.")
        app.press(BUTTON, "Păstrează primele 60 s")
        app.find(SHEET, "Denumește înregistrarea", timeout=60)
        app.find(ANY_ROLE, "Durată: 1 min")
        app.press(BUTTON, "Salvează")
        wait_until(lambda: [n for n in _reachable_nodes(app.root)
                            if n.getRole() == pyatspi.ROLE_RADIO_BUTTON and n.name.startswith("Lung, 1 min")] or None,
                   "the cut recording's row")
        files = self.recordings_on_disk()
        self.assertEqual(len(files), 1, files)
        _, fmt = probe(files[0])
        self.assertAlmostEqual(float(fmt["duration"]), 60.0, delta=0.1)

    def test_chooser_answers_a_screen_reader(self):
        """Where Qt's own chooser opens, a screen reader finds its controls where they are
        drawn and presses its buttons, its folder path and its rows (named by their files);
        the page beneath is out of reach while it is open."""
        app = self.app
        with open(os.path.join(self.music, "Stricat.mp3"), "wb") as f:
            f.write(b"\xff\xfb" + b"nu este sunet " * 2000)

        app.press(BUTTON, FORMULA_TILE.format("+"))
        app.press(BUTTON, "Importă fișier")
        app.find(BUTTON, "Anulează")
        app.expect_absent(BUTTON, "+ Nou")
        # Measured within the window, its controls are where they are drawn.
        for name in ("Anulează", "Deschide", "Dosarul părinte"):
            app.expect_placed(BUTTON, name)
        app.press(BUTTON, "Anulează")
        app.expect_gone(BUTTON, "Deschide")
        app.find(BUTTON, "+ Nou")

        # One folder up by its arrow and back into Music by its row; up the
        # folder path to home, into Music again, then the file.
        app.press(BUTTON, "Importă fișier")
        app.find(ROW, "Stricat.mp3")
        app.press(BUTTON, "Dosarul părinte")
        app.expect_gone(ROW, "Stricat.mp3")
        app.press(ROW, "Music")
        app.press(BUTTON, "Deschide")
        app.find(ROW, "Stricat.mp3")
        app.press(BUTTON, "home")
        app.expect_gone(ROW, "Stricat.mp3")
        app.press(ROW, "Music")
        app.press(BUTTON, "Deschide")
        app.press(ROW, "Stricat.mp3")
        app.press(BUTTON, "Deschide")
        app.find(ANY_ROLE, "Fișierul nu este un fișier audio sau este deteriorat. "
                           "Alege un fișier mp3, m4a, ogg, flac sau wav.")
        app.press(BUTTON, "Închide")
        app.expect_gone(BUTTON, "Închide")
        app.find(BUTTON, "+ Nou")
        self.assertEqual(self.recordings_on_disk(), [])
        self.assertNotIn("Binding loop", app.log())


if __name__ == "__main__":
    unittest.main(verbosity=2)
