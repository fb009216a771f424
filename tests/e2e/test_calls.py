#!/usr/bin/python3
"""Calls on the test audio server (its role-cork module and a stream with the
phone role), during a session and during a take, and what the app's streams
tell the mixer about themselves."""

import os
import re
import subprocess
import sys
import time
import unittest

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from audio_server import output_rms  # noqa: E402
from vestrana_a11y import ANY_ROLE, BUTTON, AppTestCase, _reachable_nodes, wait_until  # noqa: E402

PLAY = "Pornește binecuvântarea"
FORMULA_TILE = "FORMULĂ SPECIALĂ: {}. Apasă pentru a schimba."
APP_PROPERTIES = {
    "application.name": "Vestrana",
    "application.id": "ro.vestrana.Vestrana",
    "application.icon_name": "ro.vestrana.Vestrana",
}


def playerctl(*args):
    done = subprocess.run(["playerctl", "--player=vestrana", *args], capture_output=True, text=True, timeout=10)
    return done.stdout.strip()


class Call:
    """A phone call as the audio server sees it: a playback stream with the phone role (silent)."""

    def __init__(self):
        self.proc = subprocess.Popen(["pacat", "--playback", "--raw", "--property=media.role=phone"],
                                     stdin=open("/dev/zero", "rb"), stderr=subprocess.DEVNULL)

    def hang_up(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)


class CallsTest(AppTestCase):
    def streams_of_app(self, kind):
        """The properties of the app's streams of one kind (sink-inputs, source-outputs).

        pactl's JSON output cannot carry non-ASCII text: its plain listing is read."""
        done = subprocess.run(["pactl", "list", kind], capture_output=True, text=True, timeout=10, check=True,
                              env=dict(os.environ, LC_ALL="C.UTF-8"))
        streams = []
        for block in re.split(r"^\S.*#\d+$", done.stdout, flags=re.M)[1:]:
            props = dict(re.findall(r'^\s+([\w.-]+) = "(.*)"$', block, flags=re.M))
            if props.get("application.process.id") == str(self.app.process.pid):
                streams.append(props)
        return streams

    def expect_stream(self, kind, **wanted):
        """Waits for the app's one stream of that kind and checks its properties."""
        streams = wait_until(lambda: self.streams_of_app(kind) or None, f"the app's {kind}")
        self.assertEqual(len(streams), 1, streams)
        wanted = dict(APP_PROPERTIES, **{k.replace("_", "."): v for k, v in wanted.items()})
        self.assertEqual({k: streams[0].get(k) for k in wanted}, wanted)

    def showing(self, name):
        """A node of that name is on screen (a hidden one stays in the tree, reported invisible)."""
        return any(n.getState().contains(pyatspi.STATE_VISIBLE) for n in self.app._nodes(None, name))

    def call(self):
        call = Call()
        self.addCleanup(call.hang_up)
        return call

    def wait_for_call_stream(self):
        wait_until(lambda: 'media.role = "phone"' in subprocess.run(
            ["pactl", "list", "sink-inputs"], capture_output=True, text=True, timeout=10).stdout,
            "the call's stream on the server")

    def test_a_call_pauses_the_session_and_its_end_resumes_it(self):
        app = self.app
        started = time.monotonic()
        app.press(BUTTON, PLAY)
        app.find(BUTTON, "Pauză")
        wait_until(lambda: playerctl("status") == "Playing", "playerctl to see the session playing")
        self.expect_stream("sink-inputs", media_role="music", media_name="Muzică de binecuvântare")

        # Left alone, the session pauses for the call, and goes on after it.
        # (Paused time, from the screen showing it paused to the call's end, is summed for the journal.)
        paused = 0.0
        call = self.call()
        app.find(BUTTON, "Continuă")
        since = time.monotonic()
        wait_until(lambda: playerctl("status") == "Paused", "playerctl to see the session paused by the call")
        at_call = playerctl("position")
        self.assertLess(output_rms(1.5), 0.001, "nothing is heard during the call")
        self.assertEqual(playerctl("position"), at_call, "no time passes for the session during the call")
        paused += time.monotonic() - since
        call.hang_up()
        app.find(BUTTON, "Pauză")
        wait_until(lambda: playerctl("status") == "Playing", "playerctl to see the session go on")
        self.assertGreater(output_rms(1.5), 0.001, "the music is heard again")
        self.assertGreater(float(playerctl("position")), float(at_call))

        # Resumed during the call: the server would keep it muted, so it waits
        # for the call's end, and says so on the screen and the desktop.
        call = self.call()
        app.find(BUTTON, "Continuă")
        since = time.monotonic()
        wait_until(lambda: playerctl("status") == "Paused", "playerctl to see the session paused by the call")
        at_call = playerctl("position")
        app.press(BUTTON, "Continuă")
        time.sleep(1)  # proves the press does not play during the call: a short bound
        app.find(BUTTON, "Continuă")
        app.expect_absent(BUTTON, "Pauză")
        self.assertEqual(playerctl("status"), "Paused")
        self.assertLess(output_rms(1.5), 0.001, "nothing is heard during the call")
        self.assertEqual(playerctl("position"), at_call, "no time passes for the session during the call")
        paused += time.monotonic() - since
        call.hang_up()
        app.find(BUTTON, "Pauză")
        wait_until(lambda: playerctl("status") == "Playing", "playerctl to see the session go on")
        self.assertGreater(output_rms(1.5), 0.001, "the music is heard again")

        # Stopped during the call: it stays stopped.
        call = self.call()
        app.find(BUTTON, "Continuă")
        since = time.monotonic()
        time.sleep(1)  # a stretch paused by the call, which the journal must not count
        paused += time.monotonic() - since
        app.press(BUTTON, "Oprește")
        app.find(BUTTON, PLAY)
        call.hang_up()
        time.sleep(2)  # proves the call's end starts nothing: a short bound
        app.find(BUTTON, PLAY)
        app.expect_absent(BUTTON, "Pauză")
        self.assertEqual(playerctl("status"), "Stopped")

        # The journal counts only what was heard: none of the time paused for the calls.
        logged = wait_until(lambda: re.search(r"Session logged as stopped after (\d+) ms of sound", app.log()),
                            "the session in the journal")
        self.assertGreater(paused, 4)
        self.assertLess(int(logged.group(1)), (time.monotonic() - started - paused) * 1000)

        # Started during a call: it waits for the call's end.
        call = self.call()
        self.wait_for_call_stream()
        app.press(BUTTON, PLAY)
        app.find(BUTTON, "Continuă")
        self.assertLess(output_rms(1.0), 0.001, "nothing is heard during the call")
        call.hang_up()
        app.find(BUTTON, "Pauză")

    def test_a_take_started_during_a_call_waits_for_the_user(self):
        app = self.app
        call = self.call()
        self.wait_for_call_stream()
        app.press(BUTTON, FORMULA_TILE.format("+"))
        app.press(BUTTON, "+ Nou")
        app.press(BUTTON, "Începe")
        app.find(BUTTON, "Continuă")
        app.find(ANY_ROLE, "Pauză")
        wait_until(lambda: not self.showing("Se înregistrează..."), "the take to wait")
        call.hang_up()
        time.sleep(2)  # proves the call's end resumes nothing: a short bound
        # The end of the call changes nothing: the take waits for the user.
        app.find(BUTTON, "Continuă")
        self.assertFalse(self.showing("Se înregistrează..."))
        app.press(BUTTON, "Continuă")
        wait_until(lambda: self.showing("Se înregistrează..."), "the take to record")

    def test_a_call_pauses_a_take_which_waits_for_the_user(self):
        app = self.app
        app.press(BUTTON, FORMULA_TILE.format("+"))
        app.press(BUTTON, "+ Nou")
        app.press(BUTTON, "Începe")
        wait_until(lambda: self.showing("Se înregistrează..."), "the take to record")
        self.expect_stream("source-outputs", media_role="production", media_name="Înregistrare")
        time.sleep(1.5)  # a stretch of the take before the call

        call = self.call()
        app.find(BUTTON, "Continuă")
        app.find(ANY_ROLE, "Pauză")
        wait_until(lambda: not self.showing("Se înregistrează..."), "the recording indicator to go")
        time.sleep(2)  # a stretch of the call, which the take must not hold
        call.hang_up()
        time.sleep(2)  # proves the call's end resumes nothing: a short bound
        # The end of the call changes nothing: the take waits for the user.
        app.find(BUTTON, "Continuă")
        self.assertFalse(self.showing("Se înregistrează..."))

        app.press(BUTTON, "Continuă")
        wait_until(lambda: self.showing("Se înregistrează..."), "the take to record again")
        time.sleep(2.5)  # a stretch of the take after the call
        app.press(BUTTON, "Oprește")
        app.find(ANY_ROLE, "Numele înregistrării")
        # Reachable before it is shown: a dialog not yet on screen would count as saved.
        wait_until(lambda: self.showing("Denumește înregistrarea"), "the naming dialog to show")
        # The take holds what was heard before and after the call: 4 s at most
        # (less when the test microphone is slow to start), where over 8 s went by.
        # Saved under the name it suggests, once the field holds it.
        def saved():
            if not self.showing("Denumește înregistrarea"):
                return True
            app.press(BUTTON, "Salvează")
            time.sleep(0.5)
            return None
        wait_until(saved, "the take to be saved")
        def saved_length():
            app.root.clear_cache()
            names = [n.name for n in _reachable_nodes(app.root)
                     if n.getRole() == pyatspi.ROLE_RADIO_BUTTON and re.fullmatch(r".+, \d s", n.name)]
            return names[0] if names else None
        try:
            row = wait_until(saved_length, "the saved take's row")
        except AssertionError as e:
            raise AssertionError(f"{e}\nreachable:\n  " + "\n  ".join(app.reachable_names())) from None
        seconds = int(row[-3])
        self.assertTrue(1 <= seconds <= 5, row)


if __name__ == "__main__":
    unittest.main(verbosity=2)
