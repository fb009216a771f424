#!/usr/bin/python3
"""The "Sunet" sheet on the test audio server: the music turned to 50 % during
a session is about 6 dB quieter on the output, the setting is back after a
restart, and the desktop's media controls (playerctl) read and set the overall
volume.

The music's own loudness drifts by a couple of dB within seconds, so a level is
only ever compared with the same stretch of the same file: each session is
recorded from before its start, and its windows are counted from the moment the
music sets in."""

import array
import math
import os
import subprocess
import sys
import tempfile
import time
import unittest

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vestrana_a11y import BUTTON, AppTestCase, wait_until  # noqa: E402

PLAY = "Pornește binecuvântarea"
SLIDER = (pyatspi.ROLE_SLIDER,)
SHEET = (pyatspi.ROLE_DIALOG,)
RATE = 44100
ONSET_LEVEL = 0.002  # the output is digital silence until the music starts
RECORDED_SECONDS = 8.0  # from the music's first sound
# Windows, in seconds from the music's start: before the change (both runs at
# 100 %) and well after it (the change is made 2-4 s in).
BEFORE = (0.5, 1.8)
AFTER = (5.5, 7.5)
# The change is made this long after the music is first heard: the file
# fades in from half a second of near-silence, so counted from the press the
# change would fall inside BEFORE whenever the sheet answers quickly.
CHANGE_AT = 2.0


def source_outputs():
    """How many recording streams the audio server holds."""
    listed = subprocess.run(["pactl", "list", "short", "source-outputs"], capture_output=True, text=True,
                            check=True, timeout=10).stdout
    return len(listed.splitlines())


class OutputRecording:
    """Everything the output sink plays from now until stop()."""

    def __init__(self):
        # Into a file: a pipe nobody reads fills up and stalls parec. Small
        # fragments: what parec still holds when it is stopped is lost.
        self.file = tempfile.TemporaryFile()
        before = source_outputs()
        self.proc = subprocess.Popen(["parec", "-d", "vestrana_out.monitor", "--latency-msec=20", "--format=s16le",
                                      "--channels=1", f"--rate={RATE}", "--raw"], stdout=self.file)
        # What plays before parec's stream is on the server is not recorded.
        wait_until(lambda: source_outputs() > before, "the recorder's stream on the audio server", timeout=5)

    def heard(self):
        """Whether the music has set in on the output by now."""
        data = os.pread(self.file.fileno(), os.fstat(self.file.fileno()).st_size, 0)
        return first_sound(array.array("h", data[:len(data) // 2 * 2])) is not None

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)
        self.file.seek(0)
        data = self.file.read()
        self.file.close()
        return array.array("h", data[:len(data) // 2 * 2])


def first_sound(samples):
    threshold = ONSET_LEVEL * 32768
    return next((i for i, s in enumerate(samples) if abs(s) > threshold), None)


def onset(samples):
    at = first_sound(samples)
    if at is not None:
        return at
    raise AssertionError(f"no sound on the output ({len(samples)} samples, peak {max(map(abs, samples), default=0)})")


def window_rms(samples, start, window):
    first, last = start + int(window[0] * RATE), start + int(window[1] * RATE)
    if last > len(samples):
        raise AssertionError(f"recorded {len(samples) / RATE:.2f} s, the window ends at {last / RATE:.2f} s")
    part = samples[first:last]
    return math.sqrt(sum(s * s for s in part) / len(part)) / 32768.0


def db(level, reference):
    return 20 * math.log10(level / reference)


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

    def close_sound_sheet(self):
        """Escape closes the sheet; under it the page is out of reach until then."""
        subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.app.process.pid), "--name", "Vestrana",
                        "windowfocus", "--sync"], check=True, timeout=10)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Escape"], check=True, timeout=10)
        self.app.expect_gone(SHEET, "Sunet")

    def record_session(self, during=None):
        """Plays the music-only session from its start, runs `during` 2 s in,
        and returns what the output played and where the music set in."""
        app = self.app
        recording = OutputRecording()
        app.press(BUTTON, PLAY)
        app.find(BUTTON, "Pauză")
        wait_until(recording.heard, "the music on the output", timeout=3)
        heard = time.monotonic()
        if during:
            time.sleep(max(0.0, heard + CHANGE_AT - time.monotonic()))
            during()
            self.assertLess(time.monotonic() - heard, 4.0, "the change came too late for the windows")
            self.close_sound_sheet()
        time.sleep(max(0.0, heard + RECORDED_SECONDS - time.monotonic()))
        samples = recording.stop()
        app.press(BUTTON, "Oprește")
        app.find(BUTTON, PLAY)
        return samples, onset(samples)

    def test_music_level_persists_and_overall_volume_follows_playerctl(self):
        app = self.app
        full, full_start = self.record_session()

        def turn_music_down():
            app.press(BUTTON, "Sunet")
            for name in ("Volum general", "Voce", "Muzică", "Gong"):
                self.assertEqual(round(self.slider(name).queryValue().currentValue), 100, name)
            self.set_slider("Muzică", 50)

        changed, changed_start = self.record_session(turn_music_down)
        unchanged = db(window_rms(changed, changed_start, BEFORE), window_rms(full, full_start, BEFORE))
        halved = db(window_rms(changed, changed_start, AFTER), window_rms(full, full_start, AFTER))
        print(f"same stretch, both at 100 %: {unchanged:+.2f} dB; music at 50 %: {halved:+.2f} dB", file=sys.stderr)
        self.assertAlmostEqual(unchanged, 0.0, delta=1.0, msg=f"both at 100 %: {unchanged:.2f} dB apart")
        self.assertAlmostEqual(halved, -6.0, delta=1.0, msg=f"music at 50 %: {halved:.2f} dB")

        # The desktop's volume is the overall one, both ways.
        app.press(BUTTON, "Sunet")
        self.assertEqual(playerctl("volume"), "1.000000")
        playerctl("volume", "0.5")
        wait_until(lambda: round(self.slider("Volum general").queryValue().currentValue) == 50,
                   "the overall slider to follow playerctl")
        self.set_slider("Volum general", 80)
        wait_until(lambda: playerctl("volume") == "0.800000", "playerctl to read the overall volume")

        app.stop()
        app.start()
        app.press(BUTTON, "Sunet")
        self.assertEqual(round(self.slider("Muzică").queryValue().currentValue), 50)
        self.assertEqual(round(self.slider("Volum general").queryValue().currentValue), 80)
        self.assertEqual(round(self.slider("Voce").queryValue().currentValue), 100)


if __name__ == "__main__":
    unittest.main(verbosity=2)
