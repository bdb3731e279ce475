"""Calepin on a desktop with a session bus: one running copy per agenda, the
due record as a desktop notification, and the alarm text clear of Calepin's
own boxes. Xvfb, openbox and trayer, a private bus and a small notification
server that logs what it is asked (fake_notifications.py)."""
import json
import os
import subprocess
import sys
import unittest

from xdesk import (
    BOX_TITLE,
    OVERLAY_TITLE,
    SCREEN,
    DesktopTest,
    WaitFor,
)

# A fixed day: the 15H record is due, the 18H one is not.
NOW = "2026-12-15 14:56:30"
PENDING = ["26/12/15 15H  R\u00e9union & <b>budget</b>", "26/12/15 18H  Appeler Marie"]
NOTHING_DUE = ["26/12/20 15H  Plus tard"]
SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_notifications.py")


def Intersects(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


class SessionBus(DesktopTest):
    session_bus = True

    def Start(self, arguments=(), records=NOTHING_DUE, **kwargs):
        return self.Launch(arguments, records=records, now=NOW, **kwargs)

    def StartAgain(self, app, arguments=(), extra=None):
        """The same installed program, on the same data file, started again."""
        env = {"QT_QPA_PLATFORM": "xcb"}
        env.update(extra or {})
        again = self.desktop.Spawn(
            [app.program] + list(arguments), env=self.desktop.Environment(env), cwd=app.folder
        )
        self.addCleanup(self.desktop.StopProcess, again)
        return again

    def Ended(self, process, timeout=20):
        try:
            return process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the second start did not end within %d s" % timeout)

    def Owners(self):
        names = self.bus.list_names()
        return [str(n) for n in names if str(n).startswith("org.calepin.Calepin.Agenda_")]

    def StartServer(self, *capabilities):
        log = os.path.join(self.desktop.folder, "notifications-%d.log" % self.desktop.runs)
        open(log, "w").close()
        server = self.desktop.Spawn(["/usr/bin/python3", SERVER, log] + list(capabilities))
        self.addCleanup(self.desktop.StopProcess, server)
        WaitFor(
            lambda: self.bus.name_has_owner("org.freedesktop.Notifications"),
            10,
            "the notification server",
        )
        return log

    def Calls(self, log, name=None):
        with open(log, encoding="utf-8") as lines:
            calls = [json.loads(line) for line in lines if line.strip()]
        return [c for c in calls if name is None or c["call"] == name]

    def Invoke(self, number, action):
        server = self.bus.get_object(
            "org.freedesktop.Notifications", "/org/freedesktop/Notifications"
        )
        server.Invoke(self.dbus.UInt32(number), action, dbus_interface="org.calepin.Test")

    def DataFile(self, app):
        with open(os.path.join(app.folder, "calepin.dat"), "rb") as data:
            return data.read().decode("cp1252")

    # --- one copy per agenda ---------------------------------------------

    def test_second_start_brings_the_window_forward_and_ends(self):
        app = self.Start()
        WaitFor(app.MainShown, 10, "the main window")
        WaitFor(lambda: len(self.Owners()) == 1, 10, "the agenda's name on the bus")
        main = app.MainWindow()["id"]
        # Into the notification area, then onto another desktop.
        self.desktop.Run(["xdotool", "windowminimize", str(main)], check=True)
        WaitFor(app.MainHidden, 10, "the window in the notification area")
        self.desktop.Run(["xdotool", "set_desktop", "1"], check=True)
        again = self.StartAgain(app, extra={"DESKTOP_STARTUP_ID": "test-launcher_TIME0"})
        self.assertEqual(self.Ended(again), 0)
        WaitFor(app.MainShown, 10, "the main window brought forward")
        current = self.desktop.Run(["xdotool", "get_desktop"]).strip()
        WaitFor(
            lambda: self.desktop.Run(["xdotool", "get_desktop_for_window", str(main)]).strip()
            == current,
            10,
            "the window on the current desktop",
        )
        self.desktop.Run(["xdotool", "set_desktop", "0"], check=True)
        self.assertTrue(app.Running())
        # No second main window came up.
        self.assertEqual(len([w for w in app.Windows() if w["name"].startswith("Calepin")]), 1)

    def test_argument_mode_second_start_ends_and_leaves_the_window(self):
        app = self.Start(arguments=["--tray"], records=PENDING)
        WaitFor(lambda: len(self.Owners()) == 1, 10, "the agenda's name on the bus")
        again = self.StartAgain(app, ["--tray"])
        self.assertEqual(self.Ended(again), 0)
        self.assertTrue(app.Running())
        self.assertTrue(app.MainHidden())

    def test_two_agendas_run_side_by_side(self):
        first = self.Start()
        second = self.Start()
        WaitFor(first.MainShown, 10, "the first window")
        WaitFor(second.MainShown, 10, "the second window")
        WaitFor(lambda: len(self.Owners()) == 2, 10, "a name for each agenda")
        self.assertTrue(first.Running() and second.Running())

    # --- the notification --------------------------------------------------

    def test_notification_acknowledged_through_its_action(self):
        log = self.StartServer("actions", "body", "body-markup")
        app = self.Start(records=PENDING)
        posted = WaitFor(lambda: self.Calls(log, "Notify"), 30, "the notification")[0]
        self.assertEqual(posted["summary"], "Alarme calendrier")
        # The server reads markup: the record's text comes escaped.
        self.assertEqual(posted["body"], "R\u00e9union &amp; &lt;b&gt;budget&lt;/b&gt;")
        self.assertEqual(posted["urgency"], 2)
        self.assertEqual(posted["app_icon"], "calepin")
        self.assertIn("acquitter", posted["actions"])
        self.assertIn("Acquitter", posted["actions"])
        WaitFor(lambda: app.Named(OVERLAY_TITLE), 20, "the alarm text")

        self.Invoke(posted["id"], "acquitter")
        WaitFor(
            lambda: "26/12/15 15HV R\u00e9union & <b>budget</b>" in self.DataFile(app),
            20,
            "the V in the data file",
        )
        self.assertIn("26/12/15 18H  Appeler Marie", self.DataFile(app))
        WaitFor(lambda: app.Named(OVERLAY_TITLE) is None, 20, "the alarm text erased")
        self.assertEqual(len(self.Calls(log, "Notify")), 1, "posted once")

    def test_notification_snoozed_through_its_action(self):
        log = self.StartServer("actions", "body", "sound")
        app = self.Start(records=PENDING)
        posted = WaitFor(lambda: self.Calls(log, "Notify"), 30, "the notification")[0]
        self.assertEqual(posted["actions"][-2:], ["rappeler", "Rappeler dans 10 min"])
        # The server plays sounds: the alarm's goes with the notification.
        self.assertEqual(posted["sound_name"], "alarm-clock-elapsed")
        WaitFor(lambda: app.Named(OVERLAY_TITLE), 20, "the alarm text")
        self.Invoke(posted["id"], "rappeler")
        WaitFor(lambda: app.Named(OVERLAY_TITLE) is None, 20, "the alarm text put off")
        WaitFor(
            lambda: " 26/12/15 15H R\u00e9union & <b>budget</b>\r\n" in app.StateFile(),
            20,
            "the snooze in the state file",
        )
        self.assertNotIn("15HV", self.DataFile(app))

    def test_notification_plain_and_closed_when_acknowledged_elsewhere(self):
        log = self.StartServer("body")
        app = self.Start(records=PENDING)
        posted = WaitFor(lambda: self.Calls(log, "Notify"), 30, "the notification")[0]
        # No markup, no actions: as written, no buttons.
        self.assertEqual(posted["body"], "R\u00e9union & <b>budget</b>")
        self.assertEqual(posted["actions"], [])
        # Another copy (another machine, through a sync engine) acknowledges it.
        path = os.path.join(app.folder, "calepin.dat")
        text = self.DataFile(app).replace("15H  R", "15HV R")
        with open(path + ".new", "wb") as data:
            data.write(text.encode("cp1252"))
        os.replace(path + ".new", path)
        closed = WaitFor(lambda: self.Calls(log, "CloseNotification"), 30, "the close")
        self.assertEqual(closed[0]["id"], posted["id"])

    def test_default_action_brings_the_window_forward(self):
        log = self.StartServer("actions", "body")
        app = self.Start(arguments=["--tray"], records=PENDING)
        posted = WaitFor(lambda: self.Calls(log, "Notify"), 30, "the notification")[0]
        self.assertTrue(app.MainHidden())
        self.Invoke(posted["id"], "default")
        WaitFor(app.MainShown, 10, "the main window")

    # --- the alarm text and Calepin's boxes --------------------------------

    def test_alarm_text_clear_of_the_close_warning(self):
        app = self.Start(records=PENDING)
        main = app.MainWindow()["id"]
        overlay = WaitFor(lambda: app.Named(OVERLAY_TITLE), 30, "the alarm text")
        home = overlay["geometry"]
        self.assertEqual(home[1], SCREEN[1] // 2)
        self.desktop.Run(["xdotool", "windowactivate", "--sync", str(main)], check=True)
        # The window manager's close key goes to the focused window only.
        WaitFor(lambda: self.desktop.Focus() == main, 10, "the main window focused")
        self.desktop.Key("alt+F4")
        box = WaitFor(lambda: app.Named(BOX_TITLE), 10, "the close warning")

        def Frame():
            x, y, width, height = self.desktop.Info(box["id"])["geometry"]
            left, right, top, bottom = self.FrameExtents(box["id"])
            return (x - left, y - top, width + left + right, height + top + bottom)

        def Clear():
            shown = app.Named(OVERLAY_TITLE)
            return shown is None or not Intersects(shown["geometry"], Frame())

        WaitFor(Clear, 10, "the alarm text clear of the warning")
        self.assertIsNotNone(app.Named(OVERLAY_TITLE), "the alarm text stays up")
        self.desktop.Key("Escape")  # "Annuler"
        WaitFor(lambda: app.Named(BOX_TITLE) is None, 10, "the warning gone")
        WaitFor(
            lambda: (app.Named(OVERLAY_TITLE) or {}).get("geometry") == home,
            10,
            "the alarm text back in its place",
        )
        self.assertTrue(app.Running())

    def FrameExtents(self, window):
        text = self.desktop.Run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"])
        if "=" not in text:
            return (0, 0, 0, 0)
        return tuple(int(v) for v in text.split("=", 1)[1].split(","))


if __name__ == "__main__":
    sys.exit(unittest.main())
