"""Alarms missed while the machine slept: the wall clock jumps one night
under a running Calepin, and its next tick lists what came due meanwhile in
one window, « Tout acquitter » writing the V of each."""
import glob
import os
import unittest

from xdesk import OVERLAY_TITLE, DesktopTest, Holds, WaitFor

WINDOW_TITLE = "Alarmes manqu\u00e9es"
RECORDS = [
    "26/12/14 15H  Appeler Marie",
    "26/12/14 21H  R\u00e9union <b>budget</b>",
    "26/12/15 18H  D\u00eener",
]
DONE = [
    "26/12/14 15HV Appeler Marie",
    "26/12/14 21HV R\u00e9union <b>budget</b>",
    "26/12/15 18H  D\u00eener",
]


def Encoded(lines):
    return b"".join(line.encode("cp1252") + b"\r\n" for line in lines)


class MissedAlarms(DesktopTest):
    @staticmethod
    def Read(path):
        with open(path, "rb") as data:
            return data.read()

    def test_one_night_asleep_is_listed_once_and_acknowledged_at_once(self):
        # The clock comes from a file read at every look, so the test can move it.
        clock = os.path.join(self.desktop.folder, "faketime")
        with open(clock, "w") as out:
            out.write("@2026-12-14 14:00:00\n")
        library = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
        self.assertTrue(library, "libfaketime (Debian package faketime)")
        app = self.Launch(
            [],
            records=RECORDS,
            extra_env={
                "LD_PRELOAD": library[0],
                "FAKETIME_TIMESTAMP_FILE": clock,
                "FAKETIME_NO_CACHE": "1",
            },
        )
        WaitFor(app.MainShown, 30, "the main window")
        state = os.path.join(app.folder, "calepin.alm")
        # The first tick, 10 s after start, keeps when it ran.
        WaitFor(lambda: os.path.exists(state), 40, "the first tick")
        self.assertIsNone(app.Named(WINDOW_TITLE))

        with open(clock, "w") as out:
            out.write("@2026-12-15 08:00:00\n")
        window = WaitFor(lambda: app.Named(WINDOW_TITLE), 40, "the missed alarms")
        # One window, no alarm text: nothing is due at 8:00.
        self.assertEqual([w for w in app.Windows() if w["name"] == WINDOW_TITLE], [window])
        self.assertIsNone(app.Named(OVERLAY_TITLE))
        self.desktop.Screenshot("missed-alarms")

        self.desktop.Run(["xdotool", "windowactivate", "--sync", str(window["id"])], check=True)
        self.desktop.Key("alt+a")  # « Tout acquitter »
        WaitFor(lambda: app.Named(WINDOW_TITLE) is None, 30, "the window to close")
        # The window closes before the V are written.
        WaitFor(lambda: self.Read(app.data) == Encoded(DONE), 30, "the V of each")
        # Listed once: later ticks do not bring it back.
        self.assertTrue(Holds(lambda: app.Named(WINDOW_TITLE) is None, 11))
        self.assertTrue(app.Running())


if __name__ == "__main__":
    unittest.main()
