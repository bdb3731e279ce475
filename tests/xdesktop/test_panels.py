"""Calepin in the notification areas of KDE Plasma and LXQt's panel on X: the
icon, the tip as each host shows it, the menu, panels that come late or
restart, and KDE's XEmbed proxy started before its watcher."""
import html.parser
import os
import subprocess
import time
import unittest

from xdesk import (
    OVERLAY_TITLE,
    SCREEN,
    TITLE,
    DesktopTest,
    Holds,
    LxqtDesktop,
    PlasmaDesktop,
    WaitFor,
)

NOW = "2026-12-15 14:56:30"
# From the first tick on, while the record is due.
MENU = ["Acquitter : ", "Rappeler dans", "Fermer menu", "Restaurer", "Son de l'alarme", "Quitter"]
# Records whose tip is awkward for one host or another: markup, entities,
# two blanks, accents.
AWKWARD = [
    "15H  <b>vite</b> &amp; a  b",
    "15H  D\u00e9jeuner Pierre & Marie",
    "15H  \u00c9t\u00e9 \u00e0 l'\u00eele <i>",
]


class _Text(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.text = ""

    def handle_data(self, data):
        self.text += data


def ShownByQtToolTip(title):
    """What a Qt widget's tooltip shows of a title: text Qt guesses to be rich
    is read as HTML (Calepin then sends a whole paragraph); else as text."""
    if not title.startswith("<p>"):
        return title
    reader = _Text()
    reader.feed(title)
    return reader.text.replace("\u00a0", " ")


def RedSpots(desktop, top):
    """Red pixels at or below `top`, as (x, y): the icon's red mark, scaled."""
    width, height = SCREEN
    pixels = desktop.Pixels(0, top, width, height - top)
    return [
        (i % width, top + i // width)
        for i, (r, g, b) in enumerate(pixels)
        if r > 200 and g < 80 and b < 80
    ]


class PanelCase(DesktopTest):
    Desktop = None
    tray = False  # the panel is the notification area

    @classmethod
    def NewDesktop(cls):
        return cls.Desktop()

    def Tree(self, window):
        """The window and those below it (a window manager's frame holds its
        client)."""
        found = {window}
        for line in self.desktop.Run(["xwininfo", "-tree", "-id", str(window)]).splitlines():
            line = line.strip()
            if line.startswith("0x"):
                found.add(int(line.split()[0], 16))
        return found

    def Start(self, record, argument_mode=True, extra_env=None):
        return self.Launch(
            ["--tray"] if argument_mode else [],
            records=["26/12/15 " + record],
            now=NOW,
            extra_env=extra_env,
        )

    def Item(self, app, wait=20):
        host = self.desktop.host
        return WaitFor(lambda: host.ItemOf(app.process.pid), wait, "the item registered")

    def ChooseByPointer(self, app, entry, panel_top):
        """Right click on the icon's red mark in the panel, then the entry in
        the menu the host draws, once the first tick made the record due."""
        app.FirstTick()
        before = set(self.desktop.Stacking())
        spots = WaitFor(lambda: RedSpots(self.desktop, panel_top), 20, "the icon drawn")
        x, y = spots[len(spots) // 2]
        self.desktop.Click(x, y, 3)

        def Menu():
            for window in set(self.desktop.Stacking()) - before:
                info = self.desktop.Info(window)
                if info and info["viewable"] and 60 <= info["geometry"][3] < 300:
                    return info
            return None

        x, y, width, height = WaitFor(Menu, 15, "the host's menu")["geometry"]
        self.desktop.Screenshot("menu-" + type(self).__name__)
        row = height // len(MENU)
        self.desktop.Click(x + width // 2, y + row * MENU.index(entry) + row // 2, 1)


class Plasma(PanelCase):
    """KDE Plasma 5 on X11, started in the order where xembedsniproxy comes
    before kded5's watcher, then the panel late, then a restart of the panel."""

    Desktop = PlasmaDesktop

    def test_proxy_first_late_panel_tip_menu_alarm_and_panel_restart(self):
        self.desktop.StartProxy()
        app = self.Start(AWKWARD[0])
        # The proxy's XEmbed selection is no notification area while the
        # watcher is missing: nothing docks into it and no window shows.
        self.assertTrue(Holds(lambda: app.Running() and app.MainHidden(), 3))
        self.assertIsNone(app.TrayIcon())

        self.desktop.StartWatcher()
        self.desktop.StartShell()
        item = self.Item(app)
        self.assertTrue(Holds(app.MainHidden, 1))
        others = [self.Start(record) for record in AWKWARD[1:]]
        # Plasma shows the title as text.
        for each, record in zip([app] + others, AWKWARD):
            with self.subTest(tip=record):
                self.assertEqual(self.desktop.host.Tip(self.Item(each)), record)
        for each in others:
            each.Stop()

        # The alarm text comes above the desktop, without the focus. Only
        # Plasma's own windows may be above it: the same alarm's notification
        # popup comes from plasmashell.
        focus = self.desktop.Focus()
        overlay = WaitFor(lambda: app.Named(OVERLAY_TITLE), 30, "the alarm text")
        stacking = self.desktop.Stacking()
        shell = set(self.desktop.Windows(self.desktop.shell.pid))
        above = [
            w
            for w in stacking[stacking.index(overlay["id"]) + 1 :]
            if (self.desktop.Info(w) or {}).get("viewable") and not shell & self.Tree(w)
        ]
        self.assertEqual(above, [])
        self.assertEqual(self.desktop.Focus(), focus)
        self.desktop.Screenshot("plasma")

        # A restart of the panel draws the icon again.
        self.desktop.StopShell()
        self.desktop.StartShell()
        WaitFor(lambda: RedSpots(self.desktop, 724), 30, "the icon in the new panel")
        self.assertEqual(self.desktop.host.ItemOf(app.process.pid), item)

        self.ChooseByPointer(app, "Restaurer", 724)
        WaitFor(app.MainShown, 15, "the restored window")
        WaitFor(lambda: self.desktop.host.ItemOf(app.process.pid) is None, 10, "the icon to go")
        self.assertTrue(Holds(app.Running, 1))

    def test_second_start_and_the_notification_in_plasma(self):
        if self.desktop.shell is None:
            self.desktop.StartWatcher()
            self.desktop.StartShell()
        bus = self.desktop.host.bus
        # Plasma's own server, in plasmashell.
        owner = WaitFor(
            lambda: bus.name_has_owner("org.freedesktop.Notifications")
            and bus.get_name_owner("org.freedesktop.Notifications"),
            30,
            "plasmashell's notification server",
        )
        pid = bus.call_blocking(
            "org.freedesktop.DBus",
            "/org/freedesktop/DBus",
            "org.freedesktop.DBus",
            "GetConnectionUnixProcessID",
            "s",
            (owner,),
        )
        self.assertEqual(pid, self.desktop.shell.pid)
        calls = os.path.join(self.desktop.folder, "notify-calls.txt")
        with open(calls, "wb") as out:
            monitor = self.desktop.Spawn(
                ["dbus-monitor", "--address", self.desktop.bus]
                + ["type='method_call',interface='org.freedesktop.Notifications',member='Notify'"],
                stdout=out,
            )
        self.addCleanup(self.desktop.StopProcess, monitor)
        WaitFor(lambda: os.path.getsize(calls) > 0, 10, "the monitor")

        app = self.Start(AWKWARD[1])
        self.Item(app, 60)
        WaitFor(lambda: app.Named(OVERLAY_TITLE), 30, "the alarm text")

        def Posted():
            with open(calls, encoding="utf-8", errors="replace") as text:
                found = text.read()
            return 'string "Alarme calendrier"' in found and found

        posted = WaitFor(Posted, 20, "the Notify call")
        self.assertIn("destination=org.freedesktop.Notifications", posted)
        # Plasma reads markup: the record's text comes escaped.
        self.assertIn('string "D\u00e9jeuner Pierre &amp; Marie"', posted)

        self.assertTrue(app.MainHidden())
        again = self.desktop.Spawn(
            [app.program], env=self.desktop.Environment({"QT_QPA_PLATFORM": "xcb"}), cwd=app.folder
        )
        self.addCleanup(self.desktop.StopProcess, again)
        try:
            self.assertEqual(again.wait(20), 0)
        except subprocess.TimeoutExpired:
            raise AssertionError("the second start did not end within 20 s")
        WaitFor(app.MainShown, 15, "the window brought forward")
        main = app.MainWindow()["id"]
        self.assertEqual(
            self.desktop.Run(["xdotool", "get_desktop_for_window", str(main)]).strip(),
            self.desktop.Run(["xdotool", "get_desktop"]).strip(),
        )
        self.assertEqual(len([w for w in app.Windows() if w["name"].startswith(TITLE)]), 1)
        self.assertTrue(app.Running())


class Lxqt(PanelCase):
    """LXQt's panel: StatusNotifierItems and an XEmbed tray side by side."""

    Desktop = LxqtDesktop

    def test_panel_after_the_wait_with_and_without_a_session_bus(self):
        # With the session bus the launcher reaches the running program: no
        # window once the wait is over. Without one, a minimized window.
        unreachable = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.devnull}
        windowless = self.Start(AWKWARD[1])
        minimized = self.Start(AWKWARD[1], extra_env=unreachable)
        WaitFor(minimized.MainMinimized, 45, "the minimized window once the wait is over")
        self.assertTrue(windowless.Running() and windowless.MainHidden())
        WaitFor(lambda: windowless.Named(OVERLAY_TITLE), 20, "the alarm text")

        self.desktop.StartPanel()
        item = self.Item(windowless)
        # The late panel takes the minimized window: XEmbed, for want of the
        # bus (the panel shows the icon's window scaled, wherever xwininfo
        # says it is).
        WaitFor(
            lambda: any(
                w["viewable"]
                and w["name"] not in (OVERLAY_TITLE,)
                and not w["name"].startswith(TITLE)
                for w in minimized.Windows()
            ),
            15,
            "the XEmbed icon",
        )
        WaitFor(minimized.MainHidden, 10, "the minimized window taken into the tray")
        self.assertTrue(Holds(windowless.MainHidden, 1))
        self.desktop.Screenshot("lxqt-late")

        self.desktop.host.Activate(item)
        WaitFor(windowless.MainShown, 10, "the window after a click on the icon")

    def test_tip_as_written_and_the_menu(self):
        if self.desktop.tray is None:
            self.desktop.StartPanel()
        apps = [self.Start(record) for record in AWKWARD]
        for app, record in zip(apps, AWKWARD):
            with self.subTest(tip=record):
                title = self.desktop.host.Tip(self.Item(app))
                # The panel puts the title in a widget's tooltip.
                self.assertEqual(ShownByQtToolTip(title), record)
        for app in apps[1:]:
            app.Stop()
        self.ChooseByPointer(apps[0], "Restaurer", 736)
        WaitFor(apps[0].MainShown, 15, "the restored window")
        self.assertTrue(Holds(apps[0].Running, 1))


if __name__ == "__main__":
    unittest.main()
