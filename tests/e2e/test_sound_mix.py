#!/usr/bin/python3
"""The "Sunet" sheet on the test audio server: the music at 50 % is about 6 dB
quieter on the output, the setting is back after a restart, and the desktop's
media controls (playerctl) read and set the overall volume."""

import array
import math
import os
import subprocess
import sys
import time
import unittest

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vestrana_a11y import BUTTON, AppTestCase, wait_until  # noqa: E402

PLAY = "Pornește binecuvântarea"
SLIDER = (pyatspi.ROLE_SLIDER,)


def output_rms(seconds):
    """RMS of what the app's output sink plays over the next few seconds."""
    proc = subprocess.Popen(["parec", "-d", "vestrana_out.monitor", "--format=s16le", "--channels=1",
                             "--rate=44100", "--raw"], stdout=subprocess.PIPE)
    time.sleep(seconds)
    proc.terminate()
    data, _ = proc.communicate(timeout=10)
    samples = array.array("h", data[:len(data) // 2 * 2])
    if not samples:
        return 0.0
    return math.sqrt(sum(s * s for s in samples) / len(samples)) / 32768.0


def playerctl(*args):
    done = subprocess.run(["playerctl", "--player=vestrana", *args], capture_output=True, text=True, timeout=10)
    return done.stdout.strip()


class SoundMixTest(AppTestCase):
    def slider(self, name):
        return self.app.find(SLIDER, name)

    def set_slider(self, name, percent):
        self.slider(name).queryValue().currentValue = percent
        wait_until(lambda: round(self.slider(name).queryValue().currentValue) == percent,
                   f"the {name} slider at {percent}")

    def test_music_level_persists_and_overall_volume_follows_playerctl(self):
        app = self.app
        app.press(BUTTON, PLAY)  # music only
        app.find(BUTTON, "Pauză")
        # Through the music's fade-in before measuring.
        wait_until(lambda: output_rms(0.5) > 0.01, "the music on the output", timeout=20)
        time.sleep(2)

        app.press(BUTTON, "Sunet")
        app.find((pyatspi.ROLE_PANEL,), "Sunet")
        for name in ("Volum general", "Voce", "Muzică", "Gong"):
            self.assertEqual(round(self.slider(name).queryValue().currentValue), 100, name)

        full_before = output_rms(2.0)
        self.set_slider("Muzică", 50)
        time.sleep(0.3)
        half = output_rms(2.0)
        self.set_slider("Muzică", 100)
        time.sleep(0.3)
        full_after = output_rms(2.0)
        full = (full_before + full_after) / 2
        drop = 20 * math.log10(half / full)
        self.assertAlmostEqual(drop, -6.0, delta=1.0,
                               msg=f"music at 50 %: {drop:.2f} dB ({full_before:.4f}, {half:.4f}, {full_after:.4f})")

        # The desktop's volume is the overall one, both ways.
        self.assertEqual(playerctl("volume"), "1.000000")
        playerctl("volume", "0.5")
        wait_until(lambda: round(self.slider("Volum general").queryValue().currentValue) == 50,
                   "the overall slider to follow playerctl")
        self.set_slider("Volum general", 80)
        wait_until(lambda: playerctl("volume") == "0.800000", "playerctl to read the overall volume")

        self.set_slider("Muzică", 50)
        app.stop()
        app.start()
        app.press(BUTTON, "Sunet")
        self.assertEqual(round(self.slider("Muzică").queryValue().currentValue), 50)
        self.assertEqual(round(self.slider("Volum general").queryValue().currentValue), 80)
        self.assertEqual(round(self.slider("Voce").queryValue().currentValue), 100)


if __name__ == "__main__":
    unittest.main(verbosity=2)
