"""A private audio server for one end-to-end test, stopped and started again
by its process id (tests/support/pulse-test-server does the work)."""

import array
import math
import os
import shutil
import subprocess
import tempfile
import time

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "pulse-test-server")



def output_rms(seconds, env=None):
    """RMS of what the app's output sink plays over the next few seconds."""
    proc = subprocess.Popen(["parec", "-d", "vestrana_out.monitor", "--format=s16le", "--channels=1",
                             "--rate=44100", "--raw"], stdout=subprocess.PIPE, env=env)
    time.sleep(seconds)
    proc.terminate()
    data, _ = proc.communicate(timeout=10)
    samples = array.array("h", data[:len(data) // 2 * 2])
    if not samples:
        return 0.0
    return math.sqrt(sum(s * s for s in samples) / len(samples)) / 32768.0

class AudioServer:
    """Its socket keeps one path across restarts, as a desktop's server does."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="vestrana-audio-")
        self.pid = None

    @property
    def address(self):
        return f"unix:{self.dir}/native"

    def start(self):
        done = subprocess.run([SCRIPT, "start", self.dir], capture_output=True, text=True, timeout=30)
        if done.returncode != 0:
            raise AssertionError(f"the audio server did not start:\n{done.stderr}")
        self.pid = int(done.stdout.strip())

    def stop(self):
        if self.pid is None:
            return
        subprocess.run([SCRIPT, "stop", str(self.pid)], check=True, timeout=30)
        self.pid = None

    def remove(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    def output_rms(self, seconds):
        """RMS of what this server's output sink plays over the next few seconds."""
        return output_rms(seconds, dict(os.environ, PULSE_SERVER=self.address))
