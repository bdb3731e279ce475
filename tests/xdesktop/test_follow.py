"""A published calendar followed from the month menu on a real X server: the
address typed in « Suivre un agenda... », what it holds accepted, its day
circled fuchsia. The calendar is served on 127.0.0.1 by the follow tests' own
server, started here and stopped by its process id."""
import glob
import os
import unittest

from xdesk import Calepin, Desktop, WaitFor

NOW = "2026-12-15 10:00:00"
SERVER = os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "remote", "calendar_server.py"
)
CALENDAR = (
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//FR\r\nX-WR-CALNAME:Club\r\n"
    "BEGIN:VEVENT\r\nUID:a@test\r\nDTSTAMP:20261201T000000Z\r\n"
    "DTSTART:20261217T140000\r\nSUMMARY:Piscine\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
)
FOLLOW_TITLE = "Suivre un agenda"


def Fuchsia(pixels):
    return sum(1 for r, g, b in pixels if r > 200 and b > 200 and g < 60)


class Follow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()
        try:
            cls.desktop.Start(tray=False)
        except BaseException:
            cls.desktop.Stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.desktop.Stop()

    def setUp(self):
        served = os.path.join(self.desktop.folder, "served")
        os.makedirs(served)
        with open(os.path.join(served, "club.ics"), "w", newline="") as out:
            out.write(CALENDAR)
        out = os.path.join(self.desktop.folder, "server.out")
        with open(out, "w") as port_file:
            server = self.desktop.Spawn(
                ["/usr/bin/python3", SERVER, served], env=os.environ.copy(), stdout=port_file
            )
        self.addCleanup(self.desktop.StopProcess, server)
        self.port = int(WaitFor(lambda: open(out).read().strip(), 10, "the calendar server"))

    def Visible(self, app, title):
        return next(
            (w for w in app.Windows() if w["name"] == title and w["viewable"]),
            None,
        )

    def test_followed_from_the_menu_and_circled_fuchsia(self):
        data = os.path.join(self.desktop.folder, "data")
        app = Calepin(self.desktop, records=[], now=NOW, extra_env={"XDG_DATA_HOME": data})
        self.addCleanup(app.Stop)
        WaitFor(app.MainShown, 10, "the main window")
        main = app.MainWindow()
        x, y, width, height = self.desktop.Info(main["id"])["geometry"]
        self.desktop.Screenshot("follow-before")
        before = Fuchsia(self.desktop.Pixels(x, y, width, height))

        # The month menu's seventh entry, after the export.
        self.desktop.Click(x + width // 8, y + height // 6, 3)
        self.desktop.Key(*(["Down"] * 7), "Return")
        ask = WaitFor(lambda: self.Visible(app, FOLLOW_TITLE), 10, "the follow dialog")
        self.desktop.Run(["xdotool", "windowactivate", "--sync", str(ask["id"])], check=True)
        self.desktop.Run(
            ["xdotool", "type", "--delay", "20", "http://127.0.0.1:%d/club.ics" % self.port],
            check=True,
        )
        self.desktop.Key("Return")
        look = WaitFor(
            lambda: next(
                (
                    w
                    for w in app.Windows()
                    if w["name"] == FOLLOW_TITLE and w["viewable"] and w["id"] != ask["id"]
                ),
                None,
            ),
            15,
            "what the calendar holds",
        )
        self.desktop.Screenshot("follow-dialog")
        self.desktop.Run(["xdotool", "windowactivate", "--sync", str(look["id"])], check=True)
        self.desktop.Key("Return")  # « Suivre », the default button
        lists = os.path.join(data, "calepin", "followed", "*", "list.json")
        WaitFor(lambda: glob.glob(lists), 10, "the followed list")
        WaitFor(
            lambda: Fuchsia(self.desktop.Pixels(x, y, width, height)) > before,
            20,
            "the followed day circled fuchsia",
        )
        self.desktop.Screenshot("follow-circled")
        with open(glob.glob(lists)[0], encoding="utf-8") as listed:
            self.assertIn('"name": "Club"', listed.read())


if __name__ == "__main__":
    unittest.main()
