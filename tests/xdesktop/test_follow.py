"""A published calendar followed on a real X server: the address typed in
« Suivre un agenda... », what it holds accepted, its day circled fuchsia; a
webcal:// link started while a copy runs, handed to that copy; argument mode
deciding from the calendar's last good copy. The calendar is served on
127.0.0.1 by the follow tests' own server, started here and stopped by its
process id."""
import glob
import json
import os
import shutil
import socket
import subprocess
import unittest

from xdesk import OVERLAY_TITLE, TITLE, Calepin, DesktopTest, Holds, WaitFor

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
MISSED_TITLE = "Alarmes manqu\u00e9es"


def FollowedFolder(data_home, program_folder):
    """Where the program keeps the calendars its data file follows: named by
    the stable hash (FNV-1a) of the data file's real path."""
    value = 14695981039346656037
    for byte in os.path.realpath(os.path.join(program_folder, "calepin.dat")).encode():
        value = ((value ^ byte) * 1099511628211) % (1 << 64)
    return os.path.join(data_home, "calepin", "followed", "%016x" % value)


def Fuchsia(pixels):
    return sum(1 for r, g, b in pixels if r > 200 and b > 200 and g < 60)


class Follow(DesktopTest):
    @classmethod
    def StartDesktop(cls):
        super().StartDesktop()
        cls.desktop.StartBus()

    def setUp(self):
        served = os.path.join(self.desktop.folder, "served-" + self._testMethodName)
        os.makedirs(served)
        with open(os.path.join(served, "club.ics"), "w", newline="") as out:
            out.write(CALENDAR)
        out = os.path.join(served, "server.out")
        with open(out, "w") as port_file:
            server = self.desktop.Spawn(
                ["/usr/bin/python3", SERVER, served], env=os.environ.copy(), stdout=port_file
            )
        self.addCleanup(self.desktop.StopProcess, server)
        self.port = int(WaitFor(lambda: open(out).read().strip(), 10, "the calendar server"))
        self.requests = os.path.join(served, "requests.log")

    def Requests(self):
        try:
            with open(self.requests) as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []

    def Visible(self, app, title):
        return next(
            (w for w in app.Windows() if w["name"] == title and w["viewable"]),
            None,
        )

    @staticmethod
    def Box(app):
        """A message box of the program: titled with its name, not its icon."""
        return next(
            (
                w
                for w in app.Windows()
                if w["name"] == "calepin" and w["viewable"] and w["geometry"][3] > 48
            ),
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

    def test_webcal_link_is_handed_to_the_running_copy(self):
        data = os.path.join(self.desktop.folder, "data-link")
        running = Calepin(self.desktop, records=[], now=NOW, extra_env={"XDG_DATA_HOME": data})
        self.addCleanup(running.Stop)
        WaitFor(running.MainShown, 10, "the main window")

        # As a browser starts the launcher for a webcal:// link: the start
        # hands the address over the session bus and ends, asking nothing itself.
        address = "webcal://127.0.0.1:%d/club.ics" % self.port
        started = subprocess.run(
            [running.program, address],
            env=self.desktop.Environment({"QT_QPA_PLATFORM": "xcb", "XDG_DATA_HOME": data}),
            cwd=running.folder,
            timeout=20,
        )
        self.assertEqual(started.returncode, 0)
        ask = WaitFor(lambda: self.Visible(running, FOLLOW_TITLE), 15, "the follow dialog")
        mains = [w for w in running.Windows() if w["name"].startswith(TITLE) and w["viewable"]]
        self.assertEqual(len(mains), 1)
        self.desktop.Screenshot("follow-handed-over")

        # « Suivre », the default, is enabled by the address filled in: Return
        # reads it, over https as webcal:// means, which the test's plain
        # server cannot answer; the running copy says so.
        self.desktop.Run(["xdotool", "windowactivate", "--sync", str(ask["id"])], check=True)
        self.desktop.Key("Return")
        refused = WaitFor(lambda: self.Box(running), 40, "the refusal")
        self.desktop.Screenshot("follow-handed-over-refused")
        self.desktop.Run(["xdotool", "windowactivate", "--sync", str(refused["id"])], check=True)
        self.desktop.Key("Return")
        WaitFor(lambda: self.Box(running) is None, 10, "the refusal to close")
        self.assertEqual(glob.glob(os.path.join(data, "calepin", "followed", "*", "list.json")), [])
        self.assertTrue(running.Running())

    def Followed(self, alarms, data="data-tray", last_tick=None):
        """An earlier run's followed list and copy (the club's event on the 17th
        at 14H), and the machine's last tick when given."""

        def Write(folder):
            if last_tick:
                with open(os.path.join(folder, "calepin.alm"), "w") as state:
                    state.write("TIC %s %s\r\n" % (last_tick, socket.gethostname()))
            kept = FollowedFolder(os.path.join(self.desktop.folder, data), folder)
            os.makedirs(kept)
            calendar = {
                "id": "c1",
                "address": "http://127.0.0.1:%d/club.ics" % self.port,
                "name": "Club",
                "alarms": alarms,
                "login": False,
            }
            with open(os.path.join(kept, "list.json"), "w") as out:
                json.dump({"calendars": [calendar]}, out)
            with open(os.path.join(kept, "c1.ics"), "w", newline="") as out:
                out.write(CALENDAR)

        return Write

    def test_argument_mode_decides_from_the_copy_on_disk(self):
        data = os.path.join(self.desktop.folder, "data-tray")
        due = "2026-12-17 13:56:00"
        env = {"XDG_DATA_HOME": data}
        records = ["26/12/17  9HV Dentiste"]
        # Without alarms asked, the event keeps nothing running, and nothing
        # was asked of the server.
        quiet = Calepin(
            self.desktop,
            ["--tray"],
            records=records,
            now=due,
            extra_env=env,
            prepare=self.Followed(False),
        )
        self.addCleanup(quiet.Stop)
        self.assertEqual(quiet.WaitExit(15), 0)
        self.assertEqual(self.Requests(), [])

        shutil.rmtree(data)
        app = Calepin(
            self.desktop,
            ["--tray"],
            records=records,
            now=due,
            extra_env=env,
            prepare=self.Followed(True),
        )
        self.addCleanup(app.Stop)
        self.assertTrue(Holds(app.Running, 2))
        WaitFor(lambda: app.Named(OVERLAY_TITLE), 25, "the event's alarm")
        self.desktop.Screenshot("follow-argument-mode-alarm")
        # Staying, it reads the calendar again.
        WaitFor(self.Requests, 15, "a read of the calendar")
        self.assertEqual(app.DataFile(), "".join(r + "\r\n" for r in records))

    def test_argument_mode_stays_for_a_missed_event_acknowledged_beside_the_file(self):
        # The machine was off from the 17th at 8:00, before the event came due.
        data = os.path.join(self.desktop.folder, "data-missed")
        records = ["26/12/17  9HV Dentiste"]
        app = Calepin(
            self.desktop,
            ["--tray"],
            records=records,
            now="2026-12-18 09:00:00",
            extra_env={"XDG_DATA_HOME": data},
            prepare=self.Followed(True, "data-missed", "2026-12-17 08:00:00"),
        )
        self.addCleanup(app.Stop)
        window = WaitFor(lambda: app.Named(MISSED_TITLE), 20, "the missed alarms")
        self.desktop.Screenshot("follow-missed")
        self.desktop.Run(["xdotool", "windowactivate", "--sync", str(window["id"])], check=True)
        self.desktop.Key("alt+a")  # « Tout acquitter »
        # Nothing else pending: argument mode ends with the window.
        self.assertEqual(app.WaitExit(15), 0)
        self.assertEqual(app.DataFile(), "".join(r + "\r\n" for r in records))
        kept = glob.glob(os.path.join(data, "calepin", "followed", "*", "list.json"))
        with open(kept[0], encoding="utf-8") as listed:
            entry = json.load(listed)["calendars"][0]
        self.assertEqual(entry["acknowledged"], ["26/12/17 14H  Piscine"])


if __name__ == "__main__":
    unittest.main()
