"""Calepin on GNOME Shell 43 (headless, Wayland, Calepin on its Xwayland):
with Debian's AppIndicator extension, the tip on the icon's menu and the way
back by pointer; without it, no notification area at all, and the alarm text
above a focused native Wayland window."""
import html
import json
import os
import subprocess
import unittest

from xdesk import (
    OVERLAY_TITLE,
    TITLE,
    DesktopTest,
    GnomeDesktop,
    BOX_TITLE,
    Holds,
    StatusNotifier,
    WaitFor,
)

NOW = "2026-12-15 14:56:30"
# From the first tick on, while the record is due.
MENU = ["Acquitter : ", "Rappeler dans", "Fermer menu", "Restaurer", "Son de l'alarme", "Quitter"]
RECORD = "15H  D\u00e9jeuner Pierre & Marie <b>vite</b> a_b  c"


class GnomeCase(DesktopTest):
    extensions = ()

    @classmethod
    def NewDesktop(cls):
        return GnomeDesktop()

    @classmethod
    def StartDesktop(cls):
        cls.desktop.Start(cls.extensions)
        cls.host = StatusNotifier(cls.desktop)

    @classmethod
    def tearDownClass(cls):
        cls.host.Close()
        super().tearDownClass()

    def Start(self, argument_mode=True, record=RECORD):
        return self.Launch(
            ["--tray"] if argument_mode else [],
            records=["26/12/15 " + record],
            now=NOW,
        )

    def MainWindow(self, app):
        for window in self.desktop.CalepinWindows(app.process.pid):
            if window["title"].startswith(TITLE) and window["shown"]:
                return window
        return None

    def Overlay(self, app):
        for window in self.desktop.CalepinWindows(app.process.pid):
            if window["title"] == OVERLAY_TITLE and window["shown"]:
                return window
        return None


class GnomeAppIndicator(GnomeCase):
    """The extension opens the menu on a left click, activates on a double
    click, and shows no tooltip."""

    extensions = (GnomeDesktop.APPINDICATOR,)

    def Icon(self, app):
        item = WaitFor(lambda: self.host.ItemOf(app.process.pid), 30, "the item registered")
        key = WaitFor(lambda: self.desktop.Indicator(item[0]), 20, "the icon in the top bar")
        # The extension opens nothing on a click until it has read the menu.
        WaitFor(
            lambda: self.desktop.Eval(
                "Main.panel.statusArea[%s].menu.numMenuItems > 0" % json.dumps(key)
            ),
            20,
            "the icon's menu read",
        )
        return key

    def test_tip_as_the_menus_first_line_and_restore_by_pointer(self):
        app = self.Start()
        key = self.Icon(app)
        self.assertIsNone(self.MainWindow(app))
        # The first tick makes the record due and adds its entries.
        WaitFor(lambda: self.Overlay(app), 20, "the first tick's alarm text")
        self.desktop.ClickIndicator(key)
        WaitFor(lambda: self.desktop.IndicatorMenuOpen(key), 10, "the menu on a left click")
        entries = WaitFor(
            lambda: [e for e in self.desktop.IndicatorMenu(key) if e[0]] or None, 10, "the entries"
        )
        # The record as written, inactive, above the three entries.
        self.assertEqual(entries[0], [RECORD, False])
        labels = [label for label, _ in entries[1:]]
        self.assertTrue(
            labels[0].startswith("Acquitter : 15H D\u00e9jeuner Pierre & Marie"), labels
        )
        self.assertEqual(labels[1:], MENU[1:])
        self.desktop.Screenshot("gnome-menu")
        self.desktop.ChooseInIndicatorMenu(key, "Restaurer")
        WaitFor(lambda: self.MainWindow(app), 15, "the restored window")
        self.assertTrue(Holds(app.Running, 1))

    def test_double_click_restores(self):
        app = self.Start()
        key = self.Icon(app)
        self.desktop.ClickIndicator(key, clicks=2)
        WaitFor(lambda: self.MainWindow(app), 15, "the window after a double click")
        # The extension may activate once per click: the window stays.
        self.assertTrue(Holds(lambda: app.Running() and self.MainWindow(app), 1))


def Intersects(a, b):
    return (
        a["x"] < b["x"] + b["width"]
        and b["x"] < a["x"] + a["width"]
        and a["y"] < b["y"] + b["height"]
        and b["y"] < a["y"] + a["height"]
    )


class GnomeWithoutTray(GnomeCase):
    """GNOME as Debian installs it: no notification area."""

    def StartAgain(self, app, extra):
        """The same program on the same data file, started from the app grid."""
        env = {"QT_QPA_PLATFORM": "xcb"}
        env.update(extra)
        again = self.desktop.Spawn([app.program], env=self.desktop.Environment(env), cwd=app.folder)
        self.addCleanup(self.desktop.StopProcess, again)
        try:
            return again.wait(20)
        except subprocess.TimeoutExpired:
            raise AssertionError("the second start did not end within 20 s")

    def DataFile(self, app):
        with open(os.path.join(app.folder, "calepin.dat"), "rb") as data:
            return data.read().decode("cp1252")

    def test_notification_in_the_shell_second_start_and_acquitter(self):
        self.desktop.DismissNotifications(OVERLAY_TITLE)
        app = self.Start()
        WaitFor(lambda: self.Overlay(app), 30, "the alarm text")
        # GNOME's own server, which reads markup: the text comes escaped.
        posted = WaitFor(
            lambda: [n for n in self.desktop.Notifications() if n[0] == OVERLAY_TITLE],
            20,
            "the notification in the message tray",
        )
        self.assertEqual(len(posted), 1)
        self.assertEqual(html.unescape(posted[0][1]), RECORD[5:])

        token = self.desktop.LaunchToken()
        extra = {"DESKTOP_STARTUP_ID": token} if token else {}
        self.assertEqual(self.StartAgain(app, extra), 0)
        if token:
            # The launch's end comes after Calepin's activation requests: until
            # the shell has read it, an activation still on its way would undo
            # the minimize below.
            WaitFor(lambda: not self.desktop.StartupPending(token), 15, "the launch completed")
        window = WaitFor(lambda: self.MainWindow(app), 15, "the window brought forward")
        self.assertTrue(window["here"], "on the current workspace")
        self.assertTrue(app.Running())
        # Minimized, then started again from another workspace.
        self.assertTrue(self.desktop.MinimizeWindow(window["title"]))
        WaitFor(lambda: self.MainWindow(app) is None, 10, "the window minimized")
        self.desktop.NewWorkspace()
        self.assertEqual(self.StartAgain(app, {}), 0)
        window = WaitFor(lambda: self.MainWindow(app), 15, "the window brought forward again")
        self.assertTrue(window["here"], "on the current workspace")

        self.assertTrue(self.desktop.InvokeNotificationAction(OVERLAY_TITLE, "Acquitter"))
        WaitFor(
            lambda: "26/12/15 15HV" + RECORD[4:] in self.DataFile(app), 20, "the V in the data file"
        )
        WaitFor(lambda: self.Overlay(app) is None, 20, "the alarm text erased")
        WaitFor(
            lambda: not [n for n in self.desktop.Notifications() if n[0] == OVERLAY_TITLE],
            10,
            "the notification withdrawn",
        )

    def test_alarm_text_clear_of_the_close_warning(self):
        app = self.Start(argument_mode=False)
        main = WaitFor(lambda: self.MainWindow(app), 20, "the main window")
        home = WaitFor(lambda: self.Overlay(app), 30, "the alarm text")
        self.assertTrue(self.desktop.CloseWindow(main["title"], app.process.pid))
        WaitFor(
            lambda: next(
                (
                    w
                    for w in self.desktop.CalepinWindows(app.process.pid)
                    if w["title"] == BOX_TITLE
                ),
                None,
            ),
            15,
            "the close warning",
        )

        def Clear():
            # Both as mutter places them now.
            shown = self.Overlay(app)
            boxes = [
                w
                for w in self.desktop.CalepinWindows(app.process.pid)
                if w["title"] == BOX_TITLE and w["shown"]
            ]
            return shown and boxes and not Intersects(shown, boxes[0])

        WaitFor(Clear, 10, "the alarm text clear of the warning")
        self.desktop.Screenshot("gnome-close-warning")
        # Closing the box is "Annuler": the text goes back to its place.
        self.assertTrue(self.desktop.CloseWindow(BOX_TITLE, app.process.pid))
        WaitFor(lambda: (self.Overlay(app) or {}).get("y") == home["y"], 10, "the alarm text back")
        self.assertTrue(app.Running())

    def test_no_window_after_the_wait_and_the_alarm_above_a_focused_wayland_window(self):
        app = self.Start()
        # A native Wayland window with the keyboard.
        self.desktop.Spawn(["foot", "--title", "Terminal", "sleep", "600"])
        WaitFor(lambda: self.desktop.ClickWindow("Terminal"), 20, "the terminal")
        WaitFor(lambda: self.desktop.Focused() == "Terminal", 10, "the focused terminal")
        overlay = WaitFor(lambda: self.Overlay(app), 30, "the alarm text")
        self.assertTrue(overlay["override"])
        titles = [w["title"] for w in self.desktop.ShellWindows() if w["shown"]]
        self.assertGreater(titles.index(OVERLAY_TITLE), titles.index("Terminal"))
        self.assertTrue(Holds(lambda: self.desktop.Focused() == "Terminal", 1))
        self.desktop.Screenshot("gnome-alarm")
        # The session bus reaches the program: no window that only the
        # overview would show, before or after the wait for a tray.
        self.assertTrue(Holds(lambda: app.Running() and self.MainWindow(app) is None, 32))
        self.assertFalse(
            [
                w
                for w in self.desktop.CalepinWindows(app.process.pid)
                if w["title"].startswith(TITLE)
            ]
        )


if __name__ == "__main__":
    unittest.main()
