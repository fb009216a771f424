#!/usr/bin/python3
"""A session played through the accessibility tree on the test audio server,
and the desktop's media controls (playerctl) steering the real app."""

import os
import subprocess
import sys
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from audio_server import output_rms  # noqa: E402
from vestrana_a11y import ANY_ROLE, BUTTON, HEADING, RADIO, TOGGLE, AppTestCase, wait_until  # noqa: E402

PLAY = "Pornește binecuvântarea"
FORMULA4 = "Autobinecuvântare, Formula de autobinecuvântare"


def switch(label, on):
    """A switch is named by its label alone; `on` is its checked state, checked apart."""
    return label


def playerctl(*args):
    done = subprocess.run(["playerctl", "--player=vestrana", *args], capture_output=True, text=True, timeout=10)
    return done.stdout.strip()


def queued_in_server_s(pid):
    """What the server holds unheard for the app's own stream, from pactl."""
    listing = subprocess.run(["pactl", "list", "sink-inputs"], capture_output=True, text=True, timeout=10).stdout
    for block in listing.split("Sink Input #")[1:]:
        if f'application.process.id = "{pid}"' in block:
            for line in block.splitlines():
                if line.strip().startswith("Buffer Latency:"):
                    return int(line.split()[2]) / 1e6
    return 0.0


class DesktopWatch:
    """What a desktop hears during a session: playerctl following the entry's
    track and title, and dbus-monitor catching Seeked."""

    def __init__(self):
        self.follow = subprocess.Popen(
            ["stdbuf", "-oL", "playerctl", "--player=vestrana", "--follow", "metadata",
             "--format", "{{mpris:trackid}}|{{xesam:title}}"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.monitor = subprocess.Popen(
            ["stdbuf", "-oL", "dbus-monitor", "--session",
             "type='signal',interface='org.mpris.MediaPlayer2.Player',member='Seeked'"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def stop(self):
        """Returns the (track, title) steps in order and the number of Seeked signals."""
        outputs = []
        for proc in (self.follow, self.monitor):
            proc.terminate()
            outputs.append(proc.communicate(timeout=10)[0])
        steps = []
        for line in outputs[0].splitlines():
            track, _, title = line.strip().strip("'").partition("|")
            track = track.strip("'")
            if title and track.startswith("/") and "NoTrack" not in track and (not steps or steps[-1][0] != track):
                steps.append((track, title))
        seeked = sum(1 for line in outputs[1].splitlines() if "member=Seeked" in line)
        return steps, seeked


class PlaybackTest(AppTestCase):
    def test_one_repetition_plays_through_to_completion(self):
        app = self.app
        app.press(BUTTON, "Durata curentă: 1 min. Apasă pentru a schimba.")
        app.press(RADIO, "45 s")
        app.press(BUTTON, "FORMULĂ SPECIALĂ: +. Apasă pentru a schimba.")
        app.press(RADIO, FORMULA4)
        app.press(TOGGLE, switch("Gong", False))
        app.press(TOGGLE, switch("Formulă de mulțumire", False))
        app.expect_checked(TOGGLE, switch("Formulă de mulțumire", True), True)

        desktop = DesktopWatch()
        app.press(BUTTON, PLAY)
        app.find(BUTTON, "Oprește")
        app.find(ANY_ROLE, "Repetarea curentă 1 din 1")
        app.find(BUTTON, "Pauză")
        app.find(BUTTON, "Oprește")
        app.find(ANY_ROLE, "Textul formulei: Autobinecuvântare")
        self.assertGreater(output_rms(2.0), 0.01, "the formula is heard on the output")
        app.screenshot("playback-formula")

        # 21 s formula, 45 s music, the gong and the thanksgiving formula.
        app.find(ANY_ROLE, "Sesiune completă. 1 repetare de 45 s finalizată.", timeout=150)
        app.screenshot("completion")
        # The desktop saw each step as its own track, titled by what played,
        # and a Seeked as each step started again from 0.
        steps, seeked = desktop.stop()
        self.assertEqual([title for _, title in steps],
                         ["Autobinecuvântare", "Muzică de binecuvântare", "Gong", "Formula de mulțumire"])
        self.assertEqual(len({track for track, _ in steps}), 4, steps)
        self.assertGreaterEqual(seeked, 3)
        app.expect_absent(BUTTON, "Oprește")
        app.press(BUTTON, "Înapoi")
        app.find(BUTTON, PLAY)

    def test_media_controls_steer_the_session(self):
        app = self.app
        # Play on the desktop starts the configured session (music only) from idle.
        wait_until(lambda: playerctl("status") == "Stopped", "playerctl to find the idle app")
        playerctl("play")
        app.find(BUTTON, "Pauză")
        wait_until(lambda: playerctl("status") == "Playing", "playerctl to see the session playing")
        self.assertEqual(playerctl("metadata", "xesam:album"), "Sesiune de binecuvântare")
        self.assertEqual(playerctl("metadata", "xesam:title"), "Muzică de binecuvântare")
        self.assertEqual(playerctl("metadata", "xesam:artist"), "Vestrana")
        art = playerctl("metadata", "mpris:artUrl")
        self.assertTrue(art.startswith("file:///") and os.path.isfile(urllib.parse.unquote(art[len("file://"):])), art)

        playerctl("pause")
        app.find(BUTTON, "Continuă")
        wait_until(lambda: playerctl("status") == "Paused", "playerctl to see the pause")
        self.assertLess(output_rms(1.0), 0.001, "nothing is heard while paused")

        playerctl("play")
        app.find(BUTTON, "Pauză")

        playerctl("stop")
        app.find(BUTTON, PLAY)
        wait_until(lambda: playerctl("status") == "Stopped", "playerctl to see the stop")

    def test_out_of_sight_pause_stop_and_volume_act_at_once(self):
        """With the window unmapped the output keeps about two seconds queued;
        pause, stop and the overall volume still silence it at once."""
        app = self.app
        playerctl("play")
        app.find(BUTTON, "Pauză")
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.process.pid), "--name",
                                 "Vestrana"], capture_output=True, text=True, timeout=10).stdout.split()[-1]
        subprocess.run(["xdotool", "windowunmap", "--sync", window], check=True, timeout=10)
        wait_until(lambda: queued_in_server_s(app.process.pid) > 1.0, "the deep queue while the window is unmapped")

        def heard():
            wait_until(lambda: output_rms(0.3) > 0.002, "the music on the output")

        def silent_at_once(what):
            time.sleep(0.2)  # the command's way over D-Bus, not the queue
            self.assertLess(output_rms(0.5), 0.001, f"the queued sound plays on after {what}")

        for command, undo in ((("volume", "0"), ("volume", "1")), (("pause",), ("play",)), (("stop",), None)):
            heard()
            playerctl(*command)
            silent_at_once(" ".join(command))
            if undo:
                playerctl(*undo)
        wait_until(lambda: playerctl("status") == "Stopped", "playerctl to see the stop")


if __name__ == "__main__":
    unittest.main(verbosity=2)
