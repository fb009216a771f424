#!/usr/bin/python3
"""Screenshots of the real app for the README: the idle, playback and completion
views in light and dark. Run through scripts/make-screenshots."""

import os
import shutil
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
os.environ.setdefault("VESTRANA_E2E_ARTIFACTS", os.path.join(HERE, "..", "build", "screenshots"))

from vestrana_a11y import ANY_ROLE, BUTTON, RADIO, AppDirs, FakeSettingsPortal, VestranaApp  # noqa: E402

OUT = os.path.join(HERE, "..", "docs", "screenshots")


def shoot(app, name):
    time.sleep(0.6)  # let the theme blend and entry animations settle
    shutil.copy(app.screenshot(name), os.path.join(OUT, f"{name}.png"))


def main():
    os.makedirs(OUT, exist_ok=True)
    for scheme, theme in ((2, "light"), (1, "dark")):
        portal = FakeSettingsPortal(color_scheme=scheme)
        dirs = AppDirs()
        app = VestranaApp(dirs).start()
        try:
            app.press(BUTTON, "Durata curentă: 1 min. Apasă pentru a schimba.")
            app.press(RADIO, "45 s")
            app.press(BUTTON, "FORMULĂ SPECIALĂ: +. Apasă pentru a schimba.")
            app.press(RADIO, "Dumnezeu Tatăl, Formula de binecuvântare a lui Dumnezeu Tatăl")
            app.find(BUTTON, "FORMULĂ SPECIALĂ: Dumnezeu Tatăl. Apasă pentru a schimba.")
            shoot(app, f"idle-{theme}")
            app.press(BUTTON, "Pornește binecuvântarea")
            app.find(ANY_ROLE, "Textul formulei: Dumnezeu Tatăl")
            time.sleep(8)  # a few lines into the text
            shoot(app, f"playback-{theme}")
            app.find(ANY_ROLE, "Sesiune completă. 1 repetare de 45 s finalizată.", timeout=150)
            shoot(app, f"completion-{theme}")
        finally:
            app.stop()
            dirs.remove()
            portal.stop()


if __name__ == "__main__":
    main()
