"""An .ics file opened with Calepin as a file manager opens it, while another
Calepin runs on the same data file: the running one shows the new record at
its next tick."""
import os
import re
import signal
import subprocess
import unittest

from xdesk import OVERLAY_TITLE, TITLE, Calepin, Desktop, Holds, WaitFor

# The running copy's clock: the imported 15H record is due, nothing else is.
NOW = "2026-12-15 14:56:30"
DIALOG_TITLE = "Importer un calendrier"
INVITATION = (
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//FR\r\nBEGIN:VEVENT\r\n"
    "UID:rdv-1@test\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20261215T150000\r\n"
    "SUMMARY:R\u00e9union import\u00e9e\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
)
IMPORTED = "26/12/15 15H  R\u00e9union import\u00e9e\r\n".encode("cp1252")


class OpenWith(unittest.TestCase):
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

    def Launcher(self, program):
        """A launcher as the install writes it: the file it opens is %f."""
        path = os.path.join(self.desktop.folder, "calepin.desktop")
        with open(path, "w") as out:
            out.write(
                "[Desktop Entry]\nType=Application\nName=Calepin\n"
                'Exec="%s" %%f\nMimeType=text/calendar;\n' % program
            )
        return path

    def Dialog(self):
        found = self.desktop.Run(["xdotool", "search", "--onlyvisible", "--name", DIALOG_TITLE])
        return int(found.split()[0]) if found.split() else None

    def MainWindows(self):
        pattern = "^" + re.escape(TITLE)
        found = self.desktop.Run(["xdotool", "search", "--onlyvisible", "--name", pattern])
        return found.split()

    def test_running_copy_shows_the_imported_record_within_one_tick(self):
        running = Calepin(self.desktop, [], records=["26/12/15 18H  Appeler Marie"], now=NOW)
        self.addCleanup(running.Stop)
        WaitFor(running.MainShown, 10, "the running copy's window")
        data = os.path.join(running.folder, "calepin.dat")
        invitation = os.path.join(self.desktop.folder, "Invitation.ICS")
        with open(invitation, "w", encoding="utf-8", newline="") as out:
            out.write(INVITATION)

        # As a file manager's "Open with Calepin": GLib fills in %f.
        subprocess.run(
            ["gio", "launch", self.Launcher(running.program), invitation],
            env=self.desktop.Environment({"QT_QPA_PLATFORM": "xcb"}),
            check=True,
            timeout=20,
        )
        dialog = WaitFor(self.Dialog, 15, "the import dialog")
        importer = int(self.desktop.Run(["xdotool", "getwindowpid", str(dialog)]).strip())
        self.addCleanup(self.Kill, importer)
        # No second main window, and nothing written before the answer.
        self.assertEqual(len(self.MainWindows()), 1)
        self.assertNotIn(IMPORTED, self.Read(data))
        self.assertIsNone(running.Named(OVERLAY_TITLE))

        self.desktop.Run(["xdotool", "windowactivate", "--sync", str(dialog)], check=True)
        self.desktop.Key("Return")  # "Importer", the default button
        WaitFor(lambda: not os.path.exists("/proc/%d" % importer), 10, "the importer to end")
        self.assertEqual(self.Read(data), IMPORTED + b"26/12/15 18H  Appeler Marie\r\n")
        # One tick is ten seconds; the running copy paints the record's alarm.
        WaitFor(lambda: running.Named(OVERLAY_TITLE), 12, "the running copy's alarm")
        self.assertTrue(Holds(running.Running, 0.5))
        self.desktop.Screenshot("open-with")

    @staticmethod
    def Read(path):
        with open(path, "rb") as data:
            return data.read()

    @staticmethod
    def Kill(pid):
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass


if __name__ == "__main__":
    unittest.main()
