"""Calepin on a real X server: the tray icon and its menu, a notification area
that comes late or never, the alarm text above other windows, and log-off."""
import os
import shutil
import subprocess
import time
import unittest

from xdesk import (
    BOX_TITLE,
    TITLE,
    OVERLAY_TITLE,
    PROGRAM,
    SESSION_MANAGER,
    DesktopTest,
    FakeTimeEnvironment,
    Holds,
    StatusNotifier,
    WaitFor,
    WaylandDesktop,
)

# A fixed day: argument mode has something pending, the 15H alarm is due.
NOW = "2026-12-15 14:56:30"
PENDING = ["26/12/15 15H  R\u00e9union budget", "26/12/15 18H  Appeler Marie"]
ACKNOWLEDGE = "Acquitter : 15H R\u00e9union budget"
# From the first tick on, while 15H is due.
MENU = [ACKNOWLEDGE, "Rappeler dans", "Fermer menu", "Restaurer", "Son de l'alarme", "Quitter"]
SNOOZE = ["5 minutes", "10 minutes", "15 minutes", "30 minutes", "1 heure"]


class DesktopCase(DesktopTest):
    def Start(self, argument_mode, **kwargs):
        return self.Launch(
            ["--tray"] if argument_mode else [],
            records=kwargs.pop("records", PENDING),
            now=kwargs.pop("now", NOW),
            **kwargs
        )


class TrayMenu(DesktopCase):
    def ChooseFromMenu(self, app, entry, by_keyboard):
        app.ClickIcon(3)
        menu = WaitFor(app.Menu, 10, "the tray menu")
        if by_keyboard:
            self.desktop.Key(*(["Down"] * (MENU.index(entry) + 1) + ["Return"]))
        else:
            x, y, width, height = menu["geometry"]
            row = height // len(MENU)
            self.desktop.Click(x + width // 2, y + row * MENU.index(entry) + row // 2, 1)

    def test_each_entry_in_both_modes_by_mouse_and_keyboard(self):
        for argument_mode in (False, True):
            for by_keyboard in (False, True):
                for entry in ("Fermer menu", "Restaurer", "Quitter"):
                    with self.subTest(
                        argument_mode=argument_mode, keyboard=by_keyboard, entry=entry
                    ):
                        app = self.Start(argument_mode)
                        WaitFor(app.TrayIcon, 10, "the tray icon")
                        WaitFor(
                            app.MainHidden if argument_mode else app.MainShown,
                            10,
                            "the start-up window state",
                        )
                        app.FirstTick()
                        self.ChooseFromMenu(app, entry, by_keyboard)
                        if entry == "Quitter":
                            self.assertEqual(app.WaitExit(), 0)
                            continue
                        WaitFor(lambda: app.Menu() is None, 10, "the menu to close")
                        if entry == "Restaurer":
                            WaitFor(app.MainShown, 10, "the restored window")
                            WaitFor(lambda: app.TrayIcon() is None, 10, "the icon to go")
                        else:
                            self.assertTrue(app.TrayIcon())
                            self.assertTrue(app.MainHidden() if argument_mode else app.MainShown())
                        # Still alive a moment later: the crash came after the restore.
                        self.assertTrue(Holds(app.Running, 0.5))
                        app.Stop()

    def test_acknowledge_from_the_menu_writes_the_v_and_erases_the_text(self):
        app = self.Start(argument_mode=True)
        WaitFor(app.TrayIcon, 10, "the tray icon")
        app.FirstTick()
        app.ClickIcon(3)
        WaitFor(app.Menu, 10, "the tray menu")
        self.desktop.Screenshot("tray-menu-due")
        self.desktop.Key("Escape")
        WaitFor(lambda: app.Menu() is None, 10, "the menu to close")
        self.ChooseFromMenu(app, ACKNOWLEDGE, by_keyboard=False)
        WaitFor(lambda: app.Named(OVERLAY_TITLE) is None, 10, "the alarm text erased")
        WaitFor(
            lambda: "26/12/15 15HV R\u00e9union budget\r\n" in app.DataFile(),
            10,
            "the V in the data file",
        )
        self.assertIn("26/12/15 18H  Appeler Marie", app.DataFile())
        # The next tick finds nothing due: no text comes back.
        self.assertTrue(Holds(lambda: app.Named(OVERLAY_TITLE) is None, 11))

    def test_snooze_takes_the_text_away_until_its_time(self):
        clock = os.path.join(self.desktop.folder, "faketime-%d" % os.getpid())
        with open(clock, "w") as spec:
            spec.write("@" + NOW + "\n")
        environment = FakeTimeEnvironment(NOW)
        del environment["FAKETIME"]
        environment.update({"FAKETIME_TIMESTAMP_FILE": clock, "FAKETIME_NO_CACHE": "1"})
        app = self.Start(argument_mode=True, now=None, extra_env=environment)
        WaitFor(app.TrayIcon, 10, "the tray icon")
        app.FirstTick()
        app.ClickIcon(3)
        WaitFor(app.Menu, 10, "the tray menu")
        # Down to « Rappeler dans », its submenu opened on its first entry.
        self.desktop.Key(*(["Down"] * (MENU.index("Rappeler dans") + 1) + ["Right"]))

        def Menus():
            return [
                w
                for w in app.Windows()
                if w["viewable"]
                and w["geometry"][3] > 48
                and w["name"] not in (OVERLAY_TITLE, BOX_TITLE)
                and not w["name"].startswith(TITLE)
            ]

        WaitFor(lambda: len(Menus()) >= 2, 10, "the submenu")
        self.desktop.Screenshot("tray-menu-snooze")
        self.desktop.Key("Return")
        WaitFor(lambda: app.Named(OVERLAY_TITLE) is None, 10, "the alarm text put off")
        WaitFor(
            lambda: "RAPPEL 2026-12-15 15:0" in app.StateFile()
            and "26/12/15 15H R\u00e9union budget" in app.StateFile(),
            10,
            "the snooze in the state file",
        )
        self.assertTrue(Holds(lambda: app.Named(OVERLAY_TITLE) is None, 11), "back too soon")
        # Five minutes on: the next tick shows it again.
        with open(clock, "w") as spec:
            spec.write("@2026-12-15 15:04:00\n")
        WaitFor(lambda: app.Named(OVERLAY_TITLE), 20, "the alarm text back")
        self.desktop.Screenshot("alarm-after-snooze")

    def test_sound_entry_unchecked_is_kept_in_the_state_file(self):
        app = self.Start(argument_mode=True)
        WaitFor(app.TrayIcon, 10, "the tray icon")
        app.FirstTick()
        self.ChooseFromMenu(app, "Son de l'alarme", by_keyboard=True)
        WaitFor(lambda: "SON non\r\n" in app.StateFile(), 10, "the sound off in the state file")
        self.assertTrue(app.Running())

    def test_left_click_restores_and_minimize_hides_again(self):
        app = self.Start(argument_mode=True)
        app.ClickIcon(1)
        WaitFor(app.MainShown, 10, "the window after a left click")
        WaitFor(lambda: app.TrayIcon() is None, 10, "the icon to go")
        # The window manager gives the focus a moment after the window maps.
        main = app.MainWindow()["id"]
        WaitFor(lambda: self.desktop.Focus() == main, 30, "the restored window focused")

        self.desktop.Run(["xdotool", "windowminimize", str(app.MainWindow()["id"])], check=True)
        WaitFor(app.MainHidden, 10, "the window hidden into the tray")
        WaitFor(app.TrayIcon, 10, "the icon back")
        app.ClickIcon(1)
        WaitFor(app.MainShown, 10, "the window back")

    def test_panel_restart_gets_the_icon_back(self):
        app = self.Start(argument_mode=True)
        WaitFor(app.TrayIcon, 10, "the tray icon")
        self.desktop.StopTray()
        WaitFor(lambda: app.TrayIcon() is None, 10, "the icon to leave with the panel")
        self.desktop.StartTray()
        WaitFor(app.TrayIcon, 10, "the icon in the new panel")
        self.assertTrue(app.MainHidden())
        app.ClickIcon(1)
        WaitFor(app.MainShown, 10, "the window")


class LateTray(DesktopCase):
    tray = False

    def tearDown(self):
        if self.desktop.tray is not None:
            self.desktop.StopTray()

    def test_tray_five_seconds_after_calepin(self):
        hidden = self.Start(argument_mode=True)
        shown = self.Start(argument_mode=False)
        WaitFor(shown.MainShown, 10, "the normal start's window")
        # No notification area yet: the argument mode window waits, unseen.
        self.assertTrue(Holds(lambda: hidden.MainHidden() and hidden.Running(), 5))
        self.desktop.StartTray()
        WaitFor(hidden.TrayIcon, 10, "the argument mode icon docked")
        WaitFor(shown.TrayIcon, 10, "the normal start's icon docked")
        self.assertTrue(Holds(lambda: hidden.MainHidden() and shown.MainShown(), 1))
        # From now on minimizing hides into the tray, as with a tray at start.
        self.desktop.Run(["xdotool", "windowminimize", str(shown.MainWindow()["id"])], check=True)
        WaitFor(shown.MainHidden, 10, "the window hidden into the tray")

    def test_nothing_pending_quits_at_once_without_waiting(self):
        app = self.Start(argument_mode=True, records=["26/12/15 15HV Fait"])
        started = time.monotonic()
        self.assertEqual(app.WaitExit(10), 0)
        self.assertLess(time.monotonic() - started, 5)

    def test_no_tray_at_all_leaves_the_window_reachable(self):
        # Without a session bus nothing else brings the program back: a
        # minimized window once the wait is over. With one, the launcher
        # does: no window, the alarm text still shows.
        unreachable = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.devnull}
        waiting = self.Start(argument_mode=True, extra_env=unreachable)
        bus = self.desktop.Spawn(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE
        )
        address = bus.stdout.readline().decode().strip()
        self.addCleanup(self.desktop.StopProcess, bus)
        self.addCleanup(bus.stdout.close)
        windowless = self.Start(argument_mode=True, extra_env={"DBUS_SESSION_BUS_ADDRESS": address})
        shown = self.Start(argument_mode=False, extra_env=unreachable)
        WaitFor(shown.MainShown, 10, "the normal start's window")
        # Minimizing without a tray minimizes: the window manager can bring it back.
        self.desktop.Run(["xdotool", "windowminimize", str(shown.MainWindow()["id"])], check=True)
        WaitFor(shown.MainMinimized, 10, "the window minimized, not hidden")
        self.assertTrue(Holds(shown.MainMinimized, 1))
        self.desktop.Run(
            ["xdotool", "windowactivate", "--sync", str(shown.MainWindow()["id"])], check=True
        )
        WaitFor(shown.MainShown, 10, "the window back")
        # After the wait, argument mode with something pending gives a minimized window.
        self.assertTrue(waiting.MainHidden())
        WaitFor(waiting.MainMinimized, 40, "the minimized window once the wait is over")
        self.assertTrue(windowless.Running() and windowless.MainHidden())
        WaitFor(lambda: windowless.Named(OVERLAY_TITLE), 20, "the alarm text")
        # A notification area that comes now takes the minimized window, as
        # one there in time would have, and gets the other's icon.
        self.desktop.StartTray()
        WaitFor(waiting.MainHidden, 10, "the minimized window taken into the tray")
        WaitFor(waiting.TrayIcon, 10, "the icon")
        windowless.ClickIcon(1)
        WaitFor(windowless.MainShown, 10, "the window after a click on the icon")


class Alarm(DesktopCase):
    def test_alarm_text_above_another_window_without_the_focus(self):
        app = self.Start(argument_mode=False)
        WaitFor(app.MainShown, 10, "the main window")
        # Another program's window, in front, with the keyboard focus.
        other = self.desktop.Spawn(["xmessage", "-geometry", "1000x700+0+0", "Autre fenetre"])
        self.addCleanup(self.desktop.StopProcess, other)
        window = WaitFor(
            lambda: self.desktop.Windows(other.pid)
            or [
                int(w)
                for w in self.desktop.Run(["xdotool", "search", "--class", "Xmessage"]).split()
            ],
            10,
            "the other window",
        )[0]
        self.desktop.Run(["xdotool", "windowactivate", "--sync", str(window)], check=True)
        focus = WaitFor(self.desktop.Focus, 5, "a focus")
        # The first tick comes 10 s after start.
        overlay = WaitFor(lambda: app.Named(OVERLAY_TITLE), 20, "the alarm text")
        self.assertEqual(self.desktop.Focus(), focus)
        self.assertNotIn(self.desktop.Focus(), [w["id"] for w in app.Windows()])
        stacking = self.desktop.Stacking()
        self.assertIn(overlay["id"], stacking)
        self.assertEqual(stacking[-1], overlay["id"], "the alarm text is not on top")
        x, y, width, height = overlay["geometry"]
        pixels = self.desktop.Pixels(x, y, width, height)
        # Red letters on a white box.
        red = pixels.count((255, 0, 0))
        white = pixels.count((255, 255, 255))
        self.assertGreater(red, 200, "red pixels in the alarm box")
        self.assertGreater(white, len(pixels) // 2, "white pixels in the alarm box")
        self.desktop.Screenshot("alarm")


# Records whose tip is awkward for one host or another: markup characters,
# accents, and more than the 63 characters a tip keeps.
AWKWARD = [
    ("D\u00e9jeuner Pierre & Marie", "15H  D\u00e9jeuner Pierre & Marie"),
    ("<b>gras</b> &amp; \"cit\u00e9\" 'x' a<b", "15H  <b>gras</b> &amp; \"cit\u00e9\" 'x' a<b"),
    (
        "\u00c9t\u00e9 \u00e0 l'\u00eele, caf\u00e9 cr\u00e8me",
        "15H  \u00c9t\u00e9 \u00e0 l'\u00eele, caf\u00e9 cr\u00e8me",
    ),
    ("x" * 70, ("15H  " + "x" * 70)[:63]),
]


class StatusNotifierItem(DesktopCase):
    """Xfce's panel as the host: its notification area takes StatusNotifierItems
    over a private session bus (and XEmbed icons beside them)."""

    tray = False

    @classmethod
    def StartDesktop(cls):
        super().StartDesktop()
        cls.desktop.StartBus()
        cls.host = StatusNotifier(cls.desktop)

    @classmethod
    def tearDownClass(cls):
        cls.host.Close()
        super().tearDownClass()

    def Panel(self):
        if self.desktop.tray is None or self.desktop.tray.poll() is not None:
            self.desktop.StartPanel()
        WaitFor(self.Watching, 20, "the panel's watcher")

    def Watching(self):
        try:
            self.host.bus.get_name_owner(StatusNotifier.WATCHER)
            return True
        except self.host.dbus.DBusException:
            return False

    def Item(self, app):
        return WaitFor(lambda: self.host.ItemOf(app.process.pid), 10, "the item registered")

    def test_panel_five_seconds_late_gets_the_icon_and_no_window_shows(self):
        if self.desktop.tray is not None:
            self.desktop.StopPanel()
        app = self.Start(argument_mode=True)
        self.assertTrue(Holds(lambda: app.MainHidden() and app.Running(), 5))
        self.desktop.StartPanel()
        item = self.Item(app)
        properties = self.host.Properties(item)
        self.assertEqual(properties["Status"], "Active")
        self.assertEqual(properties["Category"], "ApplicationStatus")
        self.assertTrue(properties["IconPixmap"], "the icon's image")
        self.assertTrue(Holds(app.MainHidden, 1))
        self.assertIsNone(app.FindMainWindow())
        self.desktop.Screenshot("sni-late-panel")

    def test_tip_reads_as_the_record(self):
        self.Panel()
        apps = [
            (self.Start(argument_mode=True, records=["26/12/15 15H  " + text]), tip)
            for text, tip in AWKWARD
        ]
        for app, tip in apps:
            with self.subTest(tip=tip):
                item = self.Item(app)
                # Xfce's panel shows the title as text.
                self.assertEqual(self.host.Tip(item), tip)

    def test_each_menu_entry_over_dbus(self):
        self.Panel()
        for entry in ("Fermer menu", "Restaurer", "Quitter"):
            with self.subTest(entry=entry):
                app = self.Start(argument_mode=True)
                item = self.Item(app)
                WaitFor(
                    lambda: [label for _, label in self.host.MenuEntries(item)] == MENU,
                    20,
                    "the due record's entries",
                )
                self.host.Click(item, entry)
                if entry == "Quitter":
                    self.assertEqual(app.WaitExit(), 0)
                    continue
                if entry == "Restaurer":
                    WaitFor(app.MainShown, 10, "the restored window")
                    WaitFor(lambda: self.host.ItemOf(app.process.pid) is None, 10, "the icon to go")
                else:
                    self.assertTrue(
                        Holds(lambda: app.MainHidden() and self.host.ItemOf(app.process.pid), 1)
                    )
                self.assertTrue(Holds(app.Running, 0.5))
                app.Stop()

    def test_alarm_entries_over_dbus(self):
        self.Panel()
        app = self.Start(argument_mode=True)
        item = self.Item(app)
        # Before the first tick nothing is due.
        self.assertEqual(
            [label for _, label in self.host.MenuEntries(item)],
            ["Fermer menu", "Restaurer", "Son de l'alarme", "Quitter"],
        )
        WaitFor(
            lambda: [label for _, label in self.host.MenuEntries(item)] == MENU,
            20,
            "the due record's entries",
        )
        self.assertEqual(
            [label for _, label in self.host.MenuEntries(item, "Rappeler dans")], SNOOZE
        )
        self.host.Click(item, "10 minutes", "Rappeler dans")
        WaitFor(lambda: "RAPPEL 2026-12-15 15:0" in app.StateFile(), 10, "the snooze kept")
        WaitFor(
            lambda: [label for _, label in self.host.MenuEntries(item)][0] == "Fermer menu",
            10,
            "the entries gone while it is put off",
        )
        self.host.Click(item, "Son de l'alarme")
        WaitFor(lambda: "SON non" in app.StateFile(), 10, "the sound off")

        other = self.Start(argument_mode=True, records=["26/12/15 15H  Dentiste"])
        other_item = self.Item(other)
        WaitFor(
            lambda: [label for _, label in self.host.MenuEntries(other_item)][0]
            == "Acquitter : 15H Dentiste",
            20,
            "the due record's entry",
        )
        self.host.Click(other_item, "Acquitter : 15H Dentiste")
        WaitFor(lambda: other.DataFile() == "26/12/15 15HV Dentiste\r\n", 10, "the V written")
        WaitFor(
            lambda: [label for _, label in self.host.MenuEntries(other_item)][0] == "Fermer menu",
            10,
            "the entries gone once acknowledged",
        )

    def test_restore_by_pointer_in_the_panels_menu(self):
        self.Panel()
        app = self.Start(argument_mode=True)
        self.Item(app)
        app.FirstTick()
        # The panel draws the icon (its red 31) a moment after the registration.
        WaitFor(
            lambda: any(
                r > 200 and g < 80 and b < 80 for r, g, b in self.desktop.Pixels(0, 0, 26, 26)
            ),
            20,
            "the icon drawn",
        )
        before = set(self.desktop.Stacking())
        # The panel is at the top, its notification area first, one icon in it.
        self.desktop.Click(13, 13, 3)

        def Menu():
            for window in set(self.desktop.Stacking()) - before:
                info = self.desktop.Info(window)
                if (
                    info
                    and info["viewable"]
                    and info["geometry"][3] >= 60
                    and min(info["geometry"][:2]) >= 0
                ):
                    return info
            return None

        x, y, width, height = WaitFor(Menu, 10, "the panel's menu")["geometry"]
        self.desktop.Screenshot("sni-menu")
        self.assertLess(y, 60, "the menu is not at the icon")
        row = height // len(MENU)
        self.desktop.Click(x + width // 2, y + row * MENU.index("Restaurer") + row // 2, 1)
        WaitFor(app.MainShown, 10, "the restored window")
        self.assertTrue(Holds(app.Running, 1))


@unittest.skipUnless(os.geteuid() == 0, "the sway session runs as nobody, which takes root")
class Wayland(unittest.TestCase):
    """sway headless, waybar as the notification area, Calepin on XWayland."""

    def setUp(self):
        self.desktop = WaylandDesktop()
        self.addCleanup(self.desktop.Stop)
        self.desktop.Start()
        self.host = StatusNotifier(self.desktop)
        self.addCleanup(self.host.Close)

    def StartCalepin(self, record):
        folder = os.path.join(self.desktop.folder, "calepin")
        os.makedirs(folder)
        shutil.copy(PROGRAM, folder)
        with open(os.path.join(folder, "calepin.dat"), "wb") as data:
            data.write(record.encode("cp1252") + b"\r\n")
        return self.desktop.Exec(
            "calepin",
            ["sh", "-c", "cd %s && exec ./calepin --tray" % folder],
            FakeTimeEnvironment(NOW),
        )

    def test_late_waybar_tip_alarm_and_the_way_back_into_the_tray(self):
        pid = self.StartCalepin("26/12/15 15H  D\u00e9jeuner Pierre & Marie")
        self.assertTrue(
            Holds(lambda: not any(n.startswith("Calepin") for n in self.desktop.Tree()), 5),
            "a window showed before the tray came",
        )
        self.desktop.Spawn(["waybar"], preexec_fn=self.desktop.Drop)
        item = WaitFor(lambda: self.host.ItemOf(pid), 15, "the item registered with waybar")
        # waybar hands the title to GTK as markup.
        self.assertEqual(self.host.Tip(item), "15H  D\u00e9jeuner Pierre &amp; Marie")
        self.assertFalse(any(n.startswith("Calepin") for n in self.desktop.Tree()))

        # A native Wayland window with the keyboard; the alarm text comes above it.
        self.desktop.Exec("foot", ["foot", "--title", "Terminal", "sleep", "600"])
        WaitFor(lambda: self.desktop.Tree().get("Terminal"), 10, "the focused terminal")
        # The alarm text is an X window sway does not manage: look for its red letters.
        WaitFor(lambda: self.desktop.RedPixels() > 200, 20, "the alarm text")
        self.assertTrue(
            Holds(lambda: self.desktop.Tree().get("Terminal"), 1),
            "the alarm text took the keyboard",
        )
        shot = os.path.join(os.environ.get("CALEPIN_XDESK_SHOTS", self.desktop.folder), "sway.png")
        self.desktop.Run(["grim", shot])

        # "Restaurer" shows the window and keeps the icon: sway ignores
        # minimizing, so a click on the icon is the way back into the tray.
        self.host.Click(item, "Restaurer")
        WaitFor(
            lambda: any(n.startswith("Calepin") for n in self.desktop.Tree()),
            10,
            "the restored window",
        )
        self.assertTrue(self.host.ItemOf(pid))
        self.host.bus.get_object(item[0], item[1], introspect=False).Activate(
            0, 0, dbus_interface=StatusNotifier.ITEM
        )
        WaitFor(
            lambda: not any(n.startswith("Calepin") for n in self.desktop.Tree()),
            10,
            "the window back in the tray",
        )
        self.assertTrue(self.host.ItemOf(pid))


class DamagedFile(DesktopCase):
    def Box(self, app):
        """The message box: captioned with the program's name, as the tray icon is."""
        return next(
            (
                w
                for w in app.Windows()
                if w["name"] == "calepin" and w["viewable"] and w["geometry"][2] > 48
            ),
            None,
        )

    def test_line_with_a_nul_is_reported_kept_and_hides_nothing(self):
        records = ["26/12/15  9H  Premier", "x\x00y", "26/12/16 11H  Apr\u00e8s"]
        app = self.Start(argument_mode=False, records=records)
        self.Dismiss(app, "the unreadable line warning")
        WaitFor(app.MainShown, 10, "the main window")
        with open(os.path.join(app.folder, "calepin.dat"), "rb") as data:
            self.assertEqual(data.read(), b"".join(r.encode("cp1252") + b"\r\n" for r in records))

    @unittest.skipUnless(os.geteuid() == 0, "the user's case runs as nobody, which takes root")
    def test_unreadable_file_keeps_the_edit_until_it_can_be_saved(self):
        app = self.Start(
            argument_mode=False,
            records=["26/12/14 10H  Hier"],
            now="2026-12-15 10:00:00",
            as_nobody=True,
            data_mode=0,
        )
        self.Dismiss(app, "the load error")  # "Impossible d'ouvrir le fichier ..."
        main = app.MainWindow()
        x, y = main["geometry"][:2]
        # 15 June, typed into its 7H row, and the editor closed: the save fails.
        self.desktop.Run(["xdotool", "mousemove", str(x + 191), str(y + 213)], check=True)
        self.desktop.Run(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"], check=True)
        WaitFor(lambda: app.Focused("Monday, 15 June 2026"), 30, "the day editor focused")
        self.desktop.Run(["xdotool", "type", "Dentiste"], check=True)
        self.desktop.Key("Return", "Escape")
        self.Dismiss(app, "the save error")
        unsaved = TITLE + "2026) \u2014 Modifications non enregistr\u00e9es"
        WaitFor(lambda: app.MainWindow()["name"] == unsaved, 10, "the unsaved mark")

        os.chmod(app.data, 0o600)
        WaitFor(lambda: app.MainWindow()["name"] == TITLE + "2026)", 30, "the save at a tick")
        with open(app.data, "rb") as data:
            self.assertEqual(data.read(), b"26/06/15  7H  Dentiste\r\n26/12/14 10H  Hier\r\n")

    def Dismiss(self, app, what):
        box = WaitFor(lambda: self.Box(app), 20, what)
        self.desktop.Run(["xdotool", "windowactivate", "--sync", str(box["id"])], check=True)
        self.desktop.Key("Return")
        WaitFor(lambda: self.Box(app) is None, 10, what + " to close")


@unittest.skipUnless(SESSION_MANAGER, "no session manager built")
class LogOff(DesktopCase):
    def StartSession(self):
        manager = self.desktop.Spawn(
            [SESSION_MANAGER], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True
        )
        line = manager.stdout.readline().strip()
        self.assertTrue(line.startswith("SESSION_MANAGER="), line)
        self.addCleanup(manager.stdout.close)
        self.addCleanup(manager.stdin.close)
        self.addCleanup(self.desktop.StopProcess, manager)
        return manager, {"SESSION_MANAGER": line.split("=", 1)[1]}

    def Expect(self, manager, wanted):
        # The manager prints one line per event; a dead client ends the stream.
        for line in manager.stdout:
            if line.strip() == wanted:
                return
        self.fail("the session manager never said " + wanted)

    def LogOff(self, manager):
        manager.stdin.write("shutdown\n")
        manager.stdin.flush()

    def Answer(self, app, key):
        box = WaitFor(lambda: app.Named(BOX_TITLE), 10, "the close warning")
        self.desktop.Run(["xdotool", "windowactivate", "--sync", str(box["id"])], check=True)
        self.desktop.Key(key)

    def test_pending_alarm_asks_cancel_keeps_yes_ends(self):
        manager, session = self.StartSession()
        app = self.Start(argument_mode=True, extra_env=session)
        self.Expect(manager, "registered")

        self.LogOff(manager)
        self.Expect(manager, "interact-request")
        self.Answer(app, "Escape")  # "Annuler"
        self.Expect(manager, "interact-done cancel=1")
        self.Expect(manager, "shutdown-cancelled")
        self.assertTrue(Holds(app.Running, 1))
        self.assertTrue(app.TrayIcon())

        self.LogOff(manager)
        self.Expect(manager, "interact-request")
        self.Answer(app, "Return")  # "Oui", the default button
        self.Expect(manager, "interact-done cancel=0")
        self.Expect(manager, "die")
        self.assertEqual(app.WaitExit(10), 0)

    def test_nothing_pending_ends_without_asking(self):
        manager, session = self.StartSession()
        app = self.Start(argument_mode=False, records=None, extra_env=session)
        WaitFor(app.MainShown, 10, "the main window")
        self.Expect(manager, "registered")
        self.LogOff(manager)
        self.Expect(manager, "save-done success=1")
        self.Expect(manager, "die")
        self.assertEqual(app.WaitExit(10), 0)


if __name__ == "__main__":
    unittest.main()
