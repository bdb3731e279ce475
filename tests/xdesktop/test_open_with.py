"""An .ics file opened with Calepin as a file manager opens it, while another
Calepin runs on the same data file: the start hands the file over the session
bus and ends; the running copy shows the import dialog clear of its alarm text
and the new record at its next tick."""
import os
import re
import subprocess
import unittest

from xdesk import OVERLAY_TITLE, TITLE, DesktopTest, Holds, WaitFor

# The running copy's clock: its 15H record and the imported one are due.
NOW = "2026-12-15 14:56:30"
DIALOG_TITLE = "Importer un calendrier"
INVITATION = (
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//FR\r\nBEGIN:VEVENT\r\n"
    "UID:rdv-1@test\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20261215T150000\r\n"
    "SUMMARY:R\u00e9union import\u00e9e\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
)
IMPORTED = "26/12/15 15H  R\u00e9union import\u00e9e\r\n".encode("cp1252")
KEPT = "26/12/15 15H  Appeler Marie\r\n".encode("cp1252")


def Intersects(a, b):
    ax, ay, aw, ah = a["geometry"]
    bx, by, bw, bh = b["geometry"]
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


class OpenWith(DesktopTest):
    tray = False

    @classmethod
    def StartDesktop(cls):
        super().StartDesktop()
        cls.desktop.StartBus()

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

    def test_running_copy_shows_the_dialog_clear_of_its_alarm_text(self):
        running = self.Launch([], records=["26/12/15 15H  Appeler Marie"], now=NOW)
        WaitFor(running.MainShown, 10, "the running copy's window")
        # The first tick comes 10 s after start.
        WaitFor(lambda: running.Named(OVERLAY_TITLE), 20, "the running copy's alarm")
        data = os.path.join(running.folder, "calepin.dat")
        invitation = os.path.join(self.desktop.folder, "Invitation.ICS")
        with open(invitation, "w", encoding="utf-8", newline="") as out:
            out.write(INVITATION)

        # As a file manager's "Open with Calepin": GLib fills in %f. The
        # start hands the file over and ends.
        launched = subprocess.run(
            ["gio", "launch", self.Launcher(running.program), invitation],
            env=self.desktop.Environment({"QT_QPA_PLATFORM": "xcb"}),
            check=True,
            timeout=20,
        )
        self.assertEqual(launched.returncode, 0)
        dialog = WaitFor(self.Dialog, 15, "the import dialog")
        owner = int(self.desktop.Run(["xdotool", "getwindowpid", str(dialog)]).strip())
        self.assertEqual(owner, running.process.pid)
        WaitFor(lambda: not self.Others(running), 10, "the second start to end")
        # No second main window, and nothing written before the answer.
        self.assertEqual(len(self.MainWindows()), 1)
        self.assertEqual(self.Read(data), KEPT)
        shown = self.desktop.Info(dialog)
        overlay = WaitFor(lambda: running.Named(OVERLAY_TITLE), 5, "the alarm text")
        WaitFor(
            lambda: not Intersects(running.Named(OVERLAY_TITLE) or overlay, shown),
            5,
            "the alarm text clear of the dialog",
        )
        self.desktop.Screenshot("open-with-dialog")

        self.desktop.Run(["xdotool", "windowactivate", "--sync", str(dialog)], check=True)
        self.desktop.Key("Return")  # "Importer", the default button
        WaitFor(lambda: self.Dialog() is None, 10, "the dialog to close")
        # The dialog closes before the record is written.
        WaitFor(lambda: self.Read(data) == KEPT + IMPORTED, 30, "the imported record")
        self.assertTrue(Holds(running.Running, 0.5))
        self.desktop.Screenshot("open-with")

    @staticmethod
    def Others(running):
        """Processes of the program's copy other than the running one."""
        found = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit() or int(pid) == running.process.pid:
                continue
            try:
                if os.readlink("/proc/%s/exe" % pid) == running.program:
                    found.append(int(pid))
            except OSError:
                pass
        return found

    @staticmethod
    def Read(path):
        with open(path, "rb") as data:
            return data.read()


if __name__ == "__main__":
    unittest.main()
