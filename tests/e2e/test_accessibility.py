#!/usr/bin/python3
"""Every screen as a screen reader meets it: roles, states, names, values and
where the focus is, from one table of expectations; then the keyboard alone:
Space on the stop button, the media keys and the list of shortcuts."""

import datetime
import json
import os
import re
import subprocess
import sys
import time
import unittest

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vestrana_a11y import (BUTTON, HEADING, RADIO, SPIN, TOGGLE, AppTestCase, _reachable_nodes,  # noqa: E402
                           stop_resident_reminder, wait_until)

DIALOG = (pyatspi.ROLE_DIALOG,)
GROUP = (pyatspi.ROLE_GROUPING, pyatspi.ROLE_PANEL)
TEXT = (pyatspi.ROLE_STATIC, pyatspi.ROLE_LABEL)
STATUS = (pyatspi.ROLE_STATUS_BAR,)
PROGRESS = (pyatspi.ROLE_PROGRESS_BAR,)
SLIDER = (pyatspi.ROLE_SLIDER,)

PLAY = "Pornește binecuvântarea"
DURATION = "Durata curentă: {}. Apasă pentru a schimba."
REPETITIONS = "REPETĂRI: {}. Apasă pentru a schimba."
FORMULA_TILE = "FORMULĂ SPECIALĂ: {}. Apasă pentru a schimba."
MUSIC_ONLY = "Fără formulă, Doar muzica de binecuvântare"
FORMULA1 = "Dumnezeu Tatăl, Formula de binecuvântare a lui Dumnezeu Tatăl"
FORMULA4 = "Autobinecuvântare, Formula de autobinecuvântare"
SOUND_SLIDERS = ("Volum general", "Voce", "Muzică", "Gong")
WEEKDAYS = ["Luni", "Marți", "Miercuri", "Joi", "Vineri", "Sâmbătă", "Duminică"]
MONTHS = ["ianuarie", "februarie", "martie", "aprilie", "mai", "iunie", "iulie", "august", "septembrie",
          "octombrie", "noiembrie", "decembrie"]

# What each screen shows a screen reader. An entry is (roles, name, expected)
# where expected may hold "checked", "value", "focused" and "min"/"max" (the
# value's bounds); a name ending in "…" matches as a prefix.
SCREENS = {
    "idle": [
        (HEADING, "Vestrana", {}),
        (BUTTON, DURATION.format("1 min"), {}),
        (BUTTON, REPETITIONS.format("1×"), {}),
        (BUTTON, FORMULA_TILE.format("+"), {}),
        (TOGGLE, "Gong", {"checked": False}),
        (TOGGLE, "Muzică de fundal", {"checked": True}),
        (TOGGLE, "Formulă de mulțumire", {"checked": False}),
        (BUTTON, PLAY, {}),
    ],
    "duration sheet": [
        (DIALOG, "Alege durata", {}),
        (RADIO, "45 s", {"checked": False}),
        (RADIO, "1 min", {"checked": True}),
        (RADIO, "3 min", {"checked": False}),
    ],
    "idle after the duration sheet": [
        (BUTTON, DURATION.format("45 s"), {"focused": True}),
    ],
    "repetitions sheet": [
        (DIALOG, "Alege repetările", {}),
        (RADIO, "1", {"checked": True}),
        (RADIO, "49", {"checked": False}),
        (RADIO, "Altă valoare...", {"checked": False}),
    ],
    "custom wheel": [
        (DIALOG, "Alege alt număr de repetări", {}),
        (SPIN, "Repetări", {"value": 1, "min": 1, "max": 49}),
        (BUTTON, "Anulează", {}),
        (BUTTON, "Confirmă selecția", {}),
    ],
    "idle after the wheel": [
        (BUTTON, REPETITIONS.format("4×"), {"focused": True}),
    ],
    "repetitions sheet with a custom count": [
        (RADIO, "1", {"checked": False}),
        (RADIO, "Altă valoare...: 4", {"checked": True}),
    ],
    "formula screen": [
        (HEADING, "Formulă", {}),
        (BUTTON, "Înapoi", {}),
        (GROUP, "Formulă", {}),
        (RADIO, MUSIC_ONLY, {"checked": True}),
        (RADIO, FORMULA1, {"checked": False}),
        (RADIO, FORMULA4, {"checked": False}),
        (HEADING, "ÎNREGISTRĂRILE MELE", {}),
        (BUTTON, "+ Nou", {}),
        (GROUP, "Sunt:", {}),
        (RADIO, "Bărbat", {"checked": True}),
        (RADIO, "Femeie", {"checked": False}),
    ],
    "formula": [
        (HEADING, "Vestrana", {}),
        (STATUS, "Se redă formula Autobinecuvântare", {}),
        (TEXT, "Repetarea curentă 1 din 1", {}),
        (TEXT, "Se redă formula...", {}),
        (TEXT, "Autobinecuvântare", {}),
        (GROUP, "Textul formulei: Autobinecuvântare", {}),
        (TEXT, "Eu, …", {}),
        (BUTTON, "Oprește", {}),
        (BUTTON, "Pauză", {}),
    ],
    "music": [
        (STATUS, "Muzică de binecuvântare", {}),
        (PROGRESS, "Timp scurs: …", {"progress": True}),
        (BUTTON, "Oprește", {}),
    ],
    "idle again": [
        (BUTTON, DURATION.format("45 s"), {}),
        (BUTTON, FORMULA_TILE.format("Autobinecuvântare"), {}),
        (BUTTON, PLAY, {}),
    ],
    "reminder sheet": [
        (DIALOG, "Memento zilnic", {}),
        (TOGGLE, "Memento zilnic", {"checked": False}),
        (SPIN, "Ora", {"value": 8, "min": 0, "max": 23}),
        (SPIN, "Minutul", {"value": 0, "min": 0, "max": 59}),
    ] + [(TOGGLE, day, {"checked": True}) for day in WEEKDAYS] + [
        (TOGGLE, "Doar dacă nu am practicat azi", {"checked": True}),
        (TEXT, "Mementoul este oprit", {}),
    ],
    "completion": [
        (STATUS, "Sesiune completă", {}),
        (GROUP, "Sesiune completă. 1 repetare de 45 s finalizată.", {}),
        (BUTTON, "Înapoi", {}),
    ],
}


class AccessibilityTest(AppTestCase):
    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True, timeout=10)

    def give_window_input_focus(self):
        # No window manager under the test display: give the window X's input focus directly.
        subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.app.process.pid), "--name", "Vestrana",
                        "windowfocus", "--sync"], check=True, timeout=10)

    def node(self, roles, name, timeout=30.0):
        if not name.endswith("…"):
            return self.app.find(roles, name, timeout)

        def matching():
            self.app.root.clear_cache()
            return [n for n in _reachable_nodes(self.app.root)
                    if n.getRole() in roles and n.name.startswith(name[:-1])
                    and n.getState().contains(pyatspi.STATE_VISIBLE)]
        try:
            return wait_until(matching, f"a node named {name!r}", timeout)[0]
        except AssertionError as e:
            raise AssertionError(f"{e}\nreachable:\n  " + "\n  ".join(self.app.reachable_names())) from None

    def expect_screen(self, screen, timeout=30.0):
        for roles, name, expected in SCREENS[screen]:
            where = f"{screen}: {name!r}"
            node = self.node(roles, name, timeout)
            if "checked" in expected:
                wait_until(lambda: node.getState().contains(pyatspi.STATE_CHECKED) == expected["checked"],
                           f"{where} checked={expected['checked']}")
            if "focused" in expected:
                wait_until(lambda: node.getState().contains(pyatspi.STATE_FOCUSED) == expected["focused"],
                           f"{where} focused={expected['focused']}")
            if "value" in expected:
                wait_until(lambda: node.queryValue().currentValue == expected["value"], f"{where} value")
            if "min" in expected:
                value = node.queryValue()
                self.assertEqual((value.minimumValue, value.maximumValue), (expected["min"], expected["max"]), where)
                self.assertTrue(expected["min"] <= value.currentValue <= expected["max"], where)

            if "progress" in expected:
                value = node.queryValue()
                self.assertEqual(value.minimumValue, 0, where)
                self.assertGreater(value.maximumValue, 0, where)
                first = value.currentValue
                wait_until(lambda: first < node.queryValue().currentValue <= value.maximumValue,
                           f"{where} value to advance")

    def press_with_focus(self, roles, name):
        """Moves the focus to a control as a screen reader does, then presses it."""
        node = self.app.find(roles, name)
        node.queryComponent().grabFocus()
        wait_until(lambda: node.getState().contains(pyatspi.STATE_FOCUSED), f"{name!r} to take the focus")
        self.app.press(roles, name)

    def test_every_screen_through_the_accessibility_tree(self):
        app = self.app
        self.give_window_input_focus()
        self.expect_screen("idle")

        self.press_with_focus(BUTTON, DURATION.format("1 min"))
        self.expect_screen("duration sheet")
        app.press(RADIO, "45 s")
        app.expect_gone(DIALOG, "Alege durata")
        self.expect_screen("idle after the duration sheet")

        self.press_with_focus(BUTTON, REPETITIONS.format("1×"))
        self.expect_screen("repetitions sheet")
        app.press(RADIO, "Altă valoare...")
        self.expect_screen("custom wheel")
        # The value a screen reader writes turns the wheel.
        app.find(SPIN, "Repetări").queryValue().currentValue = 4
        app.expect_value(SPIN, "Repetări", 4)
        app.press(BUTTON, "Confirmă selecția")
        app.expect_gone(DIALOG, "Alege alt număr de repetări")
        self.expect_screen("idle after the wheel")
        app.press(BUTTON, REPETITIONS.format("4×"))
        self.expect_screen("repetitions sheet with a custom count")
        app.press(RADIO, "1")
        app.find(BUTTON, REPETITIONS.format("1×"))

        app.press(BUTTON, FORMULA_TILE.format("+"))
        self.expect_screen("formula screen")
        app.press(RADIO, FORMULA4)
        app.expect_gone(HEADING, "Formulă")

        app.press(BUTTON, PLAY)
        self.expect_screen("formula")
        # About 20 s of formula, then 45 s of music.
        self.expect_screen("music", timeout=60)
        self.expect_screen("completion", timeout=90)
        app.press(BUTTON, "Înapoi")
        self.expect_screen("idle again")

    def test_keyboard_alone(self):
        app = self.app
        self.give_window_input_focus()

        # F1 lists the shortcuts; Escape closes the list.
        self.key("F1")
        app.find(DIALOG, "Scurtături de tastatură")
        app.find(TEXT, "Spațiu: Pauză sau continuare, când niciun buton nu este ales")
        self.key("Escape")
        app.expect_gone(DIALOG, "Scurtături de tastatură")

        # The play key starts the configured session from idle; pause and play steer it.
        self.key("XF86AudioPlay")
        app.find(BUTTON, "Pauză")
        self.key("XF86AudioPause")
        app.find(BUTTON, "Continuă")
        self.key("XF86AudioPlay")
        app.find(BUTTON, "Pauză")
        self.key("XF86AudioStop")
        app.find(BUTTON, PLAY)

        # Started with Space on the play button, the focus follows to the pause button.
        self.node(BUTTON, PLAY).queryComponent().grabFocus()
        wait_until(lambda: app.find(BUTTON, PLAY).getState().contains(pyatspi.STATE_FOCUSED), "the play button focused")
        self.key("space")
        pause = app.find(BUTTON, "Pauză")
        wait_until(lambda: pause.getState().contains(pyatspi.STATE_FOCUSED), "the focus on the pause button")
        # Space on a focused stop button stops; it does not pause.
        self.key("shift+Tab")
        stop = app.find(BUTTON, "Oprește")
        wait_until(lambda: stop.getState().contains(pyatspi.STATE_FOCUSED), "the focus on the stop button")
        self.key("space")
        play = app.find(BUTTON, PLAY)
        wait_until(lambda: play.getState().contains(pyatspi.STATE_FOCUSED), "the focus back on the play button")
        app.expect_absent(BUTTON, "Continuă")

    def stored_preferences(self):
        try:
            with open(self.dirs.preferences_file, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def test_sound_sliders_report_their_range_and_take_a_value(self):
        app = self.app
        app.press(BUTTON, "Sunet")
        for name in SOUND_SLIDERS:
            value = app.find(SLIDER, name).queryValue()
            self.assertEqual((value.minimumValue, value.maximumValue, value.currentValue, value.minimumIncrement),
                             (0, 100, 100, 5), name)

        # A value the screen reader sets is the level the app shows and stores.
        voice = app.find(SLIDER, "Voce")
        voice.queryValue().currentValue = 50
        app.expect_value(SLIDER, "Voce", 50)
        wait_until(lambda: voice.description == "50%", "the voice slider to say 50%")
        wait_until(lambda: self.stored_preferences().get("voice_volume") == 50, "50 stored as the voice level")
        self.assertEqual(app.find(SLIDER, "Muzică").queryValue().currentValue, 100)

    def test_reminder_sheet_by_screen_reader_and_keyboard(self):
        app = self.app
        self.addCleanup(stop_resident_reminder)
        self.give_window_input_focus()
        self.press_with_focus(BUTTON, "Memento")
        self.expect_screen("reminder sheet")

        # The value interface sets the time; the arrow keys move it.
        app.find(SPIN, "Ora").queryValue().currentValue = 21
        app.expect_value(SPIN, "Ora", 21)
        minute = app.find(SPIN, "Minutul")
        minute.queryComponent().grabFocus()
        wait_until(lambda: minute.getState().contains(pyatspi.STATE_FOCUSED), "the minute to take the focus")
        self.key("Up")
        app.expect_value(SPIN, "Minutul", 1)
        self.key("Down", "Down")
        app.expect_value(SPIN, "Minutul", 59)
        # The keyboard reaches the days after the time; Space flips the one with the focus.
        self.key("Tab")
        monday = app.find(TOGGLE, "Luni")
        wait_until(lambda: monday.getState().contains(pyatspi.STATE_FOCUSED), "Monday to take the focus")
        self.key("space")
        app.expect_checked(TOGGLE, "Luni", False)
        app.press(TOGGLE, "Duminică")
        app.expect_checked(TOGGLE, "Duminică", False)
        app.press(TOGGLE, "Doar dacă nu am practicat azi")
        app.expect_checked(TOGGLE, "Doar dacă nu am practicat azi", False)
        wait_until(lambda: self.stored_preferences().get("reminder_weekdays") == "tue,wed,thu,fri,sat",
                   "the days stored")
        stored = self.stored_preferences()
        self.assertEqual((stored["reminder_hour"], stored["reminder_minute"], stored["reminder_only_if_not_practised"]),
                         (21, 59, False))

        app.press(TOGGLE, "Memento zilnic")
        app.expect_checked(TOGGLE, "Memento zilnic", True)
        wait_until(lambda: self.node(TEXT, "Următorul memento: …", timeout=1), "the next reminder's line")
        app.press(TOGGLE, "Memento zilnic")
        app.find(TEXT, "Mementoul este oprit")

    def choose_with_each_action(self, open_screen, labels, chosen):
        """For each action the options offer (focusing aside), opens the screen,
        runs that action alone on the next of labels, and waits for chosen(label):
        an action that does nothing fails."""
        open_screen()
        action = self.app.find(RADIO, labels[0]).queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        self.assertIn("Toggle", names)
        self.assertIn("Press", names)
        for k, i in enumerate(i for i, name in enumerate(names) if name != "SetFocus"):
            if k:
                open_screen()
            label = labels[k % len(labels)]
            self.app.find(RADIO, label).queryAction().doAction(i)
            chosen(label)

    def test_every_action_of_an_option_chooses_it(self):
        app = self.app
        duration = ["1 min"]

        def open_durations():
            app.press(BUTTON, DURATION.format(duration[0]))
            app.find(DIALOG, "Alege durata")

        def duration_chosen(label):
            app.expect_gone(DIALOG, "Alege durata")
            app.find(BUTTON, DURATION.format(label))
            duration[0] = label
        self.choose_with_each_action(open_durations, ["45 s", "3 min"], duration_chosen)

        # A switch row flips once for each action, never twice.
        gong = app.find(TOGGLE, "Gong")
        action = gong.queryAction()
        for i in range(action.nActions):
            if action.getName(i) == "SetFocus":
                continue
            before = gong.getState().contains(pyatspi.STATE_CHECKED)
            action.doAction(i)
            wait_until(lambda: gong.getState().contains(pyatspi.STATE_CHECKED) != before,
                       f"{action.getName(i)!r} to flip the gong")
            time.sleep(0.3)  # proves one action flips it once, not back again: a short bound
            self.assertNotEqual(gong.getState().contains(pyatspi.STATE_CHECKED), before, action.getName(i))

        formulas = {FORMULA1: "Dumnezeu Tatăl", FORMULA4: "Autobinecuvântare"}
        formula = ["+"]

        def open_formulas():
            app.press(BUTTON, FORMULA_TILE.format(formula[0]))
            app.find(HEADING, "Formulă")

        def formula_chosen(label):
            app.expect_gone(HEADING, "Formulă")
            formula[0] = formulas[label]
            app.find(BUTTON, FORMULA_TILE.format(formula[0]))
        self.choose_with_each_action(open_formulas, [FORMULA1, FORMULA4], formula_chosen)

        def on_formula_screen():
            if not app._nodes(HEADING, "Formulă"):
                open_formulas()
        self.choose_with_each_action(on_formula_screen, ["Femeie", "Bărbat"],
                                     lambda label: app.expect_checked(RADIO, label, True))

    def test_an_open_sheet_is_all_a_screen_reader_meets(self):
        app = self.app
        behind = app.find(BUTTON, DURATION.format("1 min"))
        app.press(BUTTON, "Sunet")
        sheet = app.find(DIALOG, "Sunet")

        def outside_the_sheet():
            app.root.clear_cache()
            inside = set()
            for n in _reachable_nodes(sheet):
                inside.add(n)
            ancestors = set()
            n = sheet
            while n is not None:
                ancestors.add(n)
                n = n.parent
            return sorted(f"[{n.getRoleName()}] {n.name!r}" for n in _reachable_nodes(app.root)
                          if n not in inside and n not in ancestors
                          and n.getState().contains(pyatspi.STATE_VISIBLE) and n.name)
        self.assertEqual(outside_the_sheet(), [], "exposed beneath the sheet")

        # A control held from before does nothing while the sheet is open: no sheet opens on top.
        action = behind.queryAction()
        action.doAction([action.getName(i) for i in range(action.nActions)].index("Press"))
        time.sleep(1.0)  # proves no sheet arrives: a short bound
        app.expect_absent(DIALOG, "Alege durata")
        app.find(DIALOG, "Sunet")

        # Closed, the page is back as it was.
        self.give_window_input_focus()
        self.key("Escape")
        app.expect_gone(DIALOG, "Sunet")
        app.find(BUTTON, DURATION.format("1 min"))
        app.find(TOGGLE, "Gong")

    def test_positions_inside_sheets_and_dialogs_are_window_positions(self):
        """A screen reader that may only measure within the window (as on Wayland) meets a
        control in a sheet or dialog where it is drawn."""
        app = self.app
        app.press(BUTTON, "Sunet")
        app.find(DIALOG, "Sunet")
        _, _, _, wh = app.window_extents()
        for name in SOUND_SLIDERS:
            _, y, _, _ = app.expect_placed(SLIDER, name)
            # The sheet rises from the window's bottom edge.
            self.assertGreater(y, wh // 3, name)
        self.give_window_input_focus()
        self.key("Escape")
        app.expect_gone(DIALOG, "Sunet")

        app.press(BUTTON, REPETITIONS.format("1×"))
        app.press(RADIO, "Altă valoare...")
        app.find(DIALOG, "Alege alt număr de repetări")
        for role, name in ((SPIN, "Repetări"), (BUTTON, "Confirmă selecția"), (BUTTON, "Anulează")):
            app.expect_placed(role, name)

    def test_heat_map_rows_carry_their_weekday(self):
        app = self.app
        # One stopped session, so that the journal shows its heat map.
        app.press(BUTTON, PLAY)
        app.find(BUTTON, "Pauză")
        time.sleep(1.5)  # a stretch of sound for the journal to count
        app.press(BUTTON, "Oprește")
        app.find(BUTTON, PLAY)
        app.press(BUTTON, "Jurnal")
        app.find(HEADING, "Ultimele 12 săptămâni")

        def rows():
            app.root.clear_cache()
            found = {}
            for n in _reachable_nodes(app.root):
                if n.getRole() in TEXT and n.name in WEEKDAYS:
                    e = n.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                    found[n.name] = (e.y, e.y + e.height)
            return found if len(found) == 7 else None
        weekday_rows = wait_until(rows, "the heat map's seven weekday rows")
        days = []
        for n in _reachable_nodes(app.root):
            m = re.fullmatch(r"(\d+) (\w+) (\d{4}): \d+ min", n.name or "")
            if m and n.getRole() in TEXT:
                date = datetime.date(int(m.group(3)), MONTHS.index(m.group(2)) + 1, int(m.group(1)))
                e = n.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                days.append((date, e.y + e.height / 2))
        self.assertGreaterEqual(len(days), 7)
        for date, middle in days:
            top, bottom = weekday_rows[WEEKDAYS[date.weekday()]]
            self.assertTrue(top <= middle <= bottom,
                            f"{date}, a {WEEKDAYS[date.weekday()]}, at y={middle} beside rows {weekday_rows}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
