#!/usr/bin/python3
"""The audio server goes away in the middle of a session and comes back: the
app stops saying "playing", tells the user in one line, and Continuă brings
the session back to its end."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from audio_server import AudioServer  # noqa: E402
from vestrana_a11y import ANY_ROLE, BUTTON, RADIO, AppTestCase, wait_until  # noqa: E402

PLAY = "Pornește binecuvântarea"
HELD = "Sunetul nu poate fi redat. Apasă Continuă pentru a reîncerca."


def playerctl(*args):
    done = subprocess.run(["playerctl", "--player=vestrana", *args], capture_output=True, text=True, timeout=10)
    return done.stdout.strip()


class AudioServerRestartTest(AppTestCase):
    def app_env(self):
        # Its own server, so stopping it leaves the one the other tests share alone.
        self.server = AudioServer()
        self.addCleanup(self.server.remove)
        self.server.start()
        return {"PULSE_SERVER": self.server.address}

    def test_session_survives_a_server_restart(self):
        app = self.app
        app.press(BUTTON, "Durata curentă: 1 min. Apasă pentru a schimba.")
        app.press(RADIO, "45 s")
        app.press(BUTTON, PLAY)  # music only, one repetition
        app.find(BUTTON, "Pauză")
        wait_until(lambda: playerctl("status") == "Playing", "playerctl to see the session playing")
        # The music fades in over its first seconds.
        wait_until(lambda: self.server.output_rms(1.0) > 0.005, "the music to be heard", timeout=20)

        self.server.stop()
        gone = time.monotonic()
        line = app.find(ANY_ROLE, HELD, timeout=2.0)
        wait_until(lambda: playerctl("status") == "Paused", "playerctl to see the session paused",
                   timeout=max(0.1, gone + 2.0 - time.monotonic()))
        app.find(BUTTON, "Continuă", timeout=0.5)
        app.find(ANY_ROLE, "Repetarea curentă 1 din 1")
        self.assertEqual(line.getRoleName(), "alert")
        app.screenshot("audio-server-gone")

        self.server.start()
        app.press(BUTTON, "Continuă")
        app.find(BUTTON, "Pauză")
        app.expect_gone(ANY_ROLE, HELD)
        wait_until(lambda: playerctl("status") == "Playing", "playerctl to see the session playing again")
        wait_until(lambda: self.server.output_rms(1.0) > 0.005, "the music to be heard again", timeout=20)

        # The music starts over and plays its 45 s to the end.
        app.find(ANY_ROLE, "Sesiune completă. 1 repetare de 45 s finalizată.", timeout=90)
        wait_until(lambda: playerctl("status") == "Stopped", "playerctl to see the session over")

    def test_play_without_a_server_says_so(self):
        app = self.app
        self.server.stop()
        app.press(BUTTON, PLAY)
        app.find(ANY_ROLE, "Sunetul nu poate fi redat. Apasă Pornește binecuvântarea pentru a reîncerca.")
        app.find(BUTTON, PLAY)
        app.expect_absent(BUTTON, "Oprește")
        self.assertEqual(playerctl("status"), "Stopped")

        self.server.start()
        app.press(BUTTON, PLAY)
        app.find(BUTTON, "Pauză")
        app.press(BUTTON, "Oprește")
        app.find(BUTTON, PLAY)
        app.expect_absent(ANY_ROLE, "Sunetul nu poate fi redat. Apasă Pornește binecuvântarea pentru a reîncerca.")


if __name__ == "__main__":
    unittest.main(verbosity=2)
