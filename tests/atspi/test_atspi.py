"""Calepin through the desktop accessibility bus (AT-SPI), as a screen reader
sees it: every day of the year by name, the announced cell following the
arrow keys, the alarm announced once.

Run inside its own session bus (dbus-run-session); it starts its own Xvfb,
the accessibility bus and the program, and stops each by its own id.
"""
import datetime
import os
import subprocess
import sys
import time
import unittest

import pyatspi
from gi.repository import GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "xdesktop"))
import xdesk  # noqa: E402  (the shared private desktop)

NOW = datetime.datetime(2026, 12, 15, 8, 0)
DAYS = ["lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"]
MONTHS = [
    "janvier",
    "février",
    "mars",
    "avril",
    "mai",
    "juin",
    "juillet",
    "août",
    "septembre",
    "octobre",
    "novembre",
    "décembre",
]
# Public holidays the grids mark in 2026 (Easter is on 5 April).
HOLIDAYS = {
    (1, 1),
    (6, 4),
    (1, 5),
    (5, 5),
    (8, 5),
    (14, 5),
    (24, 5),
    (14, 7),
    (15, 8),
    (1, 11),
    (11, 11),
    (25, 12),
}
RECORDS = [
    "26/12/15  8H  Dentiste",
    "26/12/15 15HV R\xe9union <b>budget</b>",
    "26/07/14 10H  D\xe9fil\xe9 & feu",
]
HEADER_ROLES = (pyatspi.ROLE_COLUMN_HEADER, pyatspi.ROLE_TABLE_COLUMN_HEADER)
RECORD_NAMES = {
    (15, 12): "2 rendez-vous : 8H Dentiste ; 15H Réunion <b>budget</b> (acquitté)",
    (14, 7): "1 rendez-vous : 10H Défilé & feu",
}


def ExpectedName(day):
    parts = ["%s %d %s %d" % (DAYS[day.weekday()], day.day, MONTHS[day.month - 1], day.year)]
    if (day.day, day.month) in HOLIDAYS:
        parts.append("férié")
    if (day.day, day.month) == (NOW.day, NOW.month):
        parts.append("aujourd'hui")
    if (day.day, day.month) in RECORD_NAMES:
        parts.append(RECORD_NAMES[(day.day, day.month)])
    return ", ".join(parts)


def Pump(seconds):
    """Runs the GLib loop that delivers AT-SPI events."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def WaitFor(condition, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        Pump(0.1)
    raise AssertionError("timed out waiting for " + what)


def Descendants(node, role):
    found = []
    for child in node:
        if child is None:
            continue
        if child.getRole() == role:
            found.append(child)
        else:
            found.extend(Descendants(child, role))
    return found


class Session:
    """The shared private desktop (no notification area) with the
    accessibility bus, and Calepin on it, French and at a fixed time."""

    def __init__(self):
        self.desktop = xdesk.Desktop()
        self.calepin = None

    def Start(self):
        self.desktop.Start(tray=False)
        os.environ["DISPLAY"] = self.desktop.display
        bus = {"DBUS_SESSION_BUS_ADDRESS": os.environ.get("DBUS_SESSION_BUS_ADDRESS", "")}
        self.desktop.Spawn(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
            env=self.desktop.Environment(bus),
        )
        french = {
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "LC_ALL": "fr_FR.UTF-8",
            "LANG": "fr_FR.UTF-8",
        }
        self.calepin = xdesk.Calepin(
            self.desktop,
            records=RECORDS,
            now=NOW.strftime("%Y-%m-%d %H:%M:%S"),
            extra_env=dict(bus, **french),
        )

    def Application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == "calepin":
                return app
        return None

    def Stop(self):
        self.desktop.Stop()

    def Key(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "80"] + list(keys), check=True, timeout=20)

    def Click(self, x, y):
        subprocess.run(
            ["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True, timeout=20
        )


class ScreenReaderView(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not xdesk.PROGRAM:
            raise unittest.SkipTest("CALEPIN_PROGRAM is not set")
        cls.session = Session()
        cls.heard = []
        pyatspi.Registry.registerEventListener(
            cls.heard.append,
            "object:state-changed:focused",
            "object:property-change:accessible-name",
        )
        try:
            cls.session.Start()
            cls.app = WaitFor(cls.session.Application, 20, "the application on the bus")
            cls.grids = WaitFor(
                lambda: Descendants(cls.app, pyatspi.ROLE_TABLE)
                if len(Descendants(cls.app, pyatspi.ROLE_TABLE)) >= 12
                else None,
                20,
                "twelve month grids",
            )
        except Exception:
            cls.session.Stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.session.Stop()

    def test_1_every_day_of_the_year_by_name(self):
        grids = [g for g in self.grids if g.name.endswith(" 2026")]
        self.assertEqual([g.name for g in grids], ["%s 2026" % m for m in MONTHS])
        names = []
        for grid in grids:
            table = grid.queryTable()
            self.assertEqual((table.nRows, table.nColumns), (7, 8))
            cells = [c for c in grid if c is not None]
            headers = [c.name for c in cells if c.getRole() in HEADER_ROLES]
            self.assertEqual(headers, DAYS + ["semaine"])
            for cell in cells:
                self.assertTrue(cell.name, "an empty cell is on the bus")
                if cell.getRole() == pyatspi.ROLE_TABLE_CELL and not cell.name.startswith(
                    "semaine"
                ):
                    names.append(cell.name)
        day = datetime.date(2026, 1, 1)
        expected = []
        while day.year == 2026:
            expected.append(ExpectedName(day))
            day += datetime.timedelta(days=1)
        self.assertEqual(len(names), 365)
        self.assertEqual(names, expected)
        december = grids[11]
        self.assertEqual(december.queryTable().getAccessibleAt(3, 7).name, "semaine 51")
        dump = os.environ.get("CALEPIN_ATSPI_DUMP")
        if dump:
            with open(dump, "w") as out:
                out.write("[%s] %s\n" % (december.getRoleName(), december.name))
                table = december.queryTable()
                for index, cell in enumerate(december):
                    out.write(
                        "  row %d col %d [%s] %s\n"
                        % (
                            table.getRowAtIndex(index),
                            table.getColumnAtIndex(index),
                            cell.getRoleName(),
                            cell.name,
                        )
                    )

    def test_2_arrow_keys_move_the_announced_cell(self):
        december = [g for g in self.grids if g.name == "décembre 2026"][0]
        cell = december.queryTable().getAccessibleAt(3, 1)  # Tuesday 15
        x, y, width, height = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        start = len(self.heard)
        self.session.Click(x + width // 2, y + height // 2)
        Pump(1)
        self.session.Key("Right", "Down")
        focused = lambda: [
            e.source.name
            for e in self.heard[start:]
            if e.type == "object:state-changed:focused"
            and e.detail1 == 1
            and e.source.getRole() == pyatspi.ROLE_TABLE_CELL
        ]
        WaitFor(
            lambda: any(n.startswith("mercredi 23 décembre") for n in focused()),
            10,
            "the cell below the 16th to be announced",
        )
        names = focused()
        self.assertIn("mercredi 16 décembre 2026", names)
        self.assertTrue(names[-1].startswith("mercredi 23 décembre 2026"), names)

    def test_3_the_alarm_is_announced_once(self):
        # The record at 8H is due; the tick paints it every ten seconds.
        alerts = lambda: [
            e.source.name
            for e in self.heard
            if e.type.startswith("object:property-change:accessible-name")
            and e.source.getRole() == pyatspi.ROLE_ALERT
        ]
        WaitFor(alerts, 30, "the alarm")
        Pump(21)
        self.assertEqual(alerts(), ["Alarme calendrier: Dentiste"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
