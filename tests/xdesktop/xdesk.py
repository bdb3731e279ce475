"""A private X desktop for the tests: Xvfb, openbox, trayer and Calepin as
processes, driven with xdotool and read with xwininfo, xprop and import.

Every process started here is recorded and stopped by its own id.
"""
import ctypes
import glob
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

PROGRAM = os.environ.get("CALEPIN_PROGRAM", "")
SESSION_MANAGER = os.environ.get("CALEPIN_SESSION_MANAGER", "")
TITLE = "Calepin V1.04 ("
BOX_TITLE = "Avertissement"
OVERLAY_TITLE = "Alarme calendrier"
SCREEN = (1024, 768)


def WaitFor(condition, timeout, what):
    """Polls condition until it returns something true; fails after timeout s."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(0.05)


def Within(inner, outer):
    """Whether the rectangle inner lies inside outer, and outer on the screen."""
    x, y, width, height = outer
    return (
        x <= inner[0]
        and y <= inner[1]
        and inner[0] + inner[2] <= x + width
        and inner[1] + inner[3] <= y + height
        and 0 <= x
        and 0 <= y
        and x + width <= SCREEN[0]
        and y + height <= SCREEN[1]
    )


def Holds(condition, duration):
    """Whether condition stays true for duration s."""
    end = time.monotonic() + duration
    while time.monotonic() < end:
        if not condition():
            return False
        time.sleep(0.1)
    return True


class _X11:
    """The few Xlib calls no command-line tool answers: who owns a selection."""

    def __init__(self, display):
        self.lib = ctypes.CDLL("libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XGetSelectionOwner.restype = ctypes.c_ulong
        self.lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.handle = self.lib.XOpenDisplay(display.encode())
        if not self.handle:
            raise RuntimeError("cannot open display " + display)

    def SelectionOwner(self, name):
        atom = self.lib.XInternAtom(self.handle, name.encode(), 0)
        return self.lib.XGetSelectionOwner(self.handle, atom)

    def Close(self):
        self.lib.XCloseDisplay(self.handle)


class Desktop:
    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="calepin-xdesk-")
        self.processes = []
        self.tray = None
        self.bus = None
        self.display = None
        self.x11 = None
        self.runs = 0

    # --- processes -------------------------------------------------------

    def Spawn(self, argv, env=None, **kwargs):
        log = open(os.path.join(self.folder, "log-%d.txt" % len(self.processes)), "wb")
        with log:
            process = subprocess.Popen(
                argv,
                env=env or self.Environment(),
                stdout=kwargs.pop("stdout", log),
                stderr=log,
                **kwargs
            )
        self.processes.append(process)
        return process

    def StopProcess(self, process, grace=3):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(grace)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if process in self.processes:
            self.processes.remove(process)

    def Environment(self, extra=None):
        run = os.path.join(self.folder, "run")
        os.makedirs(run, mode=0o700, exist_ok=True)
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.folder,
            "LC_ALL": "C.UTF-8",
            "XDG_RUNTIME_DIR": run,
            "ICEAUTHORITY": os.path.join(self.folder, "iceauthority"),
        }
        for name in ("CONFIG", "DATA", "CACHE"):
            env["XDG_%s_HOME" % name] = os.path.join(self.folder, name.lower())
        if self.display:
            env["DISPLAY"] = self.display
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        env.update(extra or {})
        return env

    def Start(self, tray=True):
        server = self.StartServer()
        # openbox runs its start-up command once it manages windows; a window
        # mapped before that may never be mapped at all.
        ready = os.path.join(self.folder, "openbox-ready")
        self.Spawn(["openbox", "--startup", "touch " + ready])
        WaitFor(lambda: os.path.exists(ready), 10, "openbox")
        if tray:
            self.StartTray()
        assert server.poll() is None

    def StartServer(self, noreset=False):
        """Xvfb on a free display; -noreset keeps it up when its last client
        leaves, which KDE's start-up does."""
        read, write = os.pipe()
        server = self.Spawn(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % SCREEN]
            + ["-nolisten", "tcp"]
            + (["-noreset"] if noreset else []),
            pass_fds=(write,),
        )
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read)
        self.display = ":" + number.decode().strip()
        self.x11 = _X11(self.display)
        # The first synthetic key switches the keyboard to the XTEST device,
        # and the window manager then drops and takes again its key bindings:
        # a binding pressed meanwhile (alt+F4) reaches the focused window. One
        # key now, before any window manager, leaves nothing to switch later.
        self.Run(["xdotool", "key", "shift"], check=True)
        return server

    def StartBus(self):
        """A private session bus; its services start on it by activation."""
        read, write = os.pipe()
        self.Spawn(
            ["dbus-daemon", "--session", "--nofork", "--print-address=%d" % write],
            pass_fds=(write,),
        )
        os.close(write)
        address = b""
        while not address.endswith(b"\n"):
            chunk = os.read(read, 256)
            if not chunk:
                raise RuntimeError("dbus-daemon did not start")
            address += chunk
        os.close(read)
        self.bus = address.decode().strip()

    def StartPanel(self):
        """Xfce's panel with only its notification area: an SNI host and an XEmbed tray."""
        config = os.path.join(self.folder, "config", "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(config, exist_ok=True)
        shutil.copy(os.path.join(os.path.dirname(__file__), "xfce4-panel.xml"), config)
        self.tray = self.Spawn(["xfce4-panel", "--disable-wm-check"])

    def StopPanel(self):
        self.StopProcess(self.tray)
        self.tray = None

    def StartTray(self):
        self.tray = self.Spawn(
            [
                "trayer",
                "--edge",
                "top",
                "--align",
                "right",
                "--widthtype",
                "request",
                "--height",
                "24",
                "--transparent",
                "false",
            ]
        )
        WaitFor(self.TrayPresent, 10, "the notification area")
        WaitFor(
            lambda: self.Run(["xdotool", "search", "--onlyvisible", "--class", "trayer"]),
            10,
            "the panel",
        )

    def StopTray(self):
        self.StopProcess(self.tray)
        self.tray = None
        WaitFor(lambda: not self.TrayPresent(), 10, "the notification area to go")

    def TrayPresent(self):
        return self.x11.SelectionOwner("_NET_SYSTEM_TRAY_S0") != 0

    def Stop(self):
        if self.x11:
            self.x11.Close()
        for process in reversed(list(self.processes)):
            self.StopProcess(process)
        shutil.rmtree(self.folder, ignore_errors=True)

    # --- reading and driving the screen ----------------------------------

    def Run(self, argv, check=False):
        result = subprocess.run(
            argv, env=self.Environment(), capture_output=True, text=True, timeout=20
        )
        if check and result.returncode != 0:
            raise RuntimeError("%s: %s" % (" ".join(argv), result.stderr))
        return result.stdout

    def Key(self, *keys):
        self.Run(["xdotool", "key", "--delay", "50"] + list(keys), check=True)

    def Click(self, x, y, button):
        # Not "mousemove --sync": it waits for a motion that never comes when
        # the pointer is already there.
        self.Run(["xdotool", "mousemove", str(x), str(y), "click", str(button)], check=True)

    def Windows(self, pid):
        return [int(w) for w in self.Run(["xdotool", "search", "--pid", str(pid)]).split()]

    def Info(self, window):
        """Name, geometry (x, y, width, height) and whether it is viewable."""
        text = self.Run(["xwininfo", "-id", str(window)])
        fields = {}
        for line in text.splitlines():
            key, _, value = line.strip().partition(":")
            fields[key] = value.strip()
        if "Width" not in fields:
            return None
        name = self.Run(["xdotool", "getwindowname", str(window)]).strip()
        geometry = tuple(
            int(fields[k])
            for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")
        )
        return {
            "id": window,
            "name": name,
            "geometry": geometry,
            "viewable": fields.get("Map State") == "IsViewable",
        }

    def TopLevel(self, window):
        """The root's child that holds window: the panel of an icon."""
        while True:
            ids = {}
            for line in self.Run(["xwininfo", "-children", "-id", str(window)]).splitlines():
                key, _, value = line.strip().partition(":")
                if key in ("Root window id", "Parent window id"):
                    ids[key] = int(value.split()[0], 16)
            parent = ids.get("Parent window id")
            if parent is None or parent == ids.get("Root window id"):
                return window
            window = parent

    def WmState(self, window):
        """ "Normal", "Iconic", or None for a withdrawn window."""
        text = self.Run(["xprop", "-id", str(window), "WM_STATE"])
        for line in text.splitlines():
            if "window state:" in line:
                return line.split(":", 1)[1].strip()
        return None

    def Focus(self):
        return int(self.Run(["xdotool", "getwindowfocus", "-f"]).strip() or 0)

    def Stacking(self):
        """The root's children, bottom first."""
        ids = []
        for line in self.Run(["xwininfo", "-root", "-children"]).splitlines():
            line = line.strip()
            if line.startswith("0x"):
                ids.append(int(line.split()[0], 16))
        # xwininfo lists the top window first.
        return ids[::-1]

    def Pixels(self, x, y, width, height):
        """RGB triples of a screen rectangle, row by row."""
        data = subprocess.run(
            [
                "import",
                "-window",
                "root",
                "-crop",
                "%dx%d+%d+%d" % (width, height, x, y),
                "-depth",
                "8",
                "ppm:-",
            ],
            env=self.Environment(),
            capture_output=True,
            timeout=20,
        ).stdout
        # P6 header: magic, width, height, maximum, then the bytes.
        parts = data.split(maxsplit=4)
        raw = parts[4]
        return [tuple(raw[i : i + 3]) for i in range(0, len(raw) - len(raw) % 3, 3)]

    def Screenshot(self, name):
        path = os.path.join(os.environ.get("CALEPIN_XDESK_SHOTS", self.folder), name + ".png")
        subprocess.run(["import", "-window", "root", path], env=self.Environment(), timeout=20)
        return path


def FakeTimeEnvironment(moment):
    """Preloads libfaketime so the program's clock starts at moment."""
    library = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
    if not library:
        raise RuntimeError("libfaketime not found (Debian package faketime)")
    # The monotonic clock is faked too: with it left alone, libfaketime 0.9.10
    # keeps a Qt program from ever mapping its first window.
    return {"LD_PRELOAD": library[0], "FAKETIME": "@" + moment}


NOBODY = (65534, 65534)


def DropToNobody():
    os.setgroups([])
    os.setgid(NOBODY[1])
    os.setuid(NOBODY[0])


def WriteSeries(folder, series):
    """The side file of repeated records beside the data file, put in place
    whole as a sync engine would."""
    path = os.path.join(folder, "calepin.rep")
    with open(path + ".part", "wb") as side:
        side.write(b"".join(s.encode("cp1252") + b"\r\n" for s in series))
    os.replace(path + ".part", path)


class Calepin:
    """The built program, copied with its data file into a folder of its own."""

    def __init__(
        self,
        desktop,
        arguments=(),
        records=None,
        now=None,
        extra_env=None,
        as_nobody=False,
        data_mode=None,
        series=None,
        prepare=None,
    ):
        desktop.runs += 1
        self.desktop = desktop
        self.folder = os.path.join(desktop.folder, "calepin-%d" % desktop.runs)
        os.makedirs(self.folder)
        self.program = os.path.join(self.folder, "calepin")
        shutil.copy(PROGRAM, self.program)
        self.data = os.path.join(self.folder, "calepin.dat")
        if records is not None:
            with open(self.data, "wb") as data:
                data.write(b"".join(r.encode("cp1252") + b"\r\n" for r in records))
            if data_mode is not None:
                os.chmod(self.data, data_mode)
        if series is not None:
            WriteSeries(self.folder, series)
        if prepare is not None:
            # What an earlier run would have left beside the data file's path.
            prepare(self.folder)
        extra = {"QT_QPA_PLATFORM": "xcb"}
        if now:
            extra.update(FakeTimeEnvironment(now))
        kwargs = {}
        if as_nobody:
            # An ordinary user, whom a file's mode stops as it never stops root.
            run = os.path.join(self.folder, "run")
            os.makedirs(run, mode=0o700)
            os.chmod(desktop.folder, 0o711)
            for name in (self.folder, run, self.program, self.data):
                if os.path.exists(name):
                    os.chown(name, *NOBODY)
            extra.update({"HOME": self.folder, "XDG_RUNTIME_DIR": run})
            kwargs["preexec_fn"] = DropToNobody
        extra.update(extra_env or {})
        self.process = desktop.Spawn(
            [self.program] + list(arguments),
            env=desktop.Environment(extra),
            cwd=self.folder,
            **kwargs
        )

    def Stop(self):
        self.desktop.StopProcess(self.process)

    def Running(self):
        return self.process.poll() is None

    def WaitExit(self, timeout=10):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("Calepin did not end within %d s" % timeout)

    def Windows(self):
        code = self.process.poll()
        if code is not None and code < 0:
            raise AssertionError("Calepin died of signal %d" % -code)
        found = []
        for window in self.desktop.Windows(self.process.pid):
            info = self.desktop.Info(window)
            if info:
                found.append(info)
        return found

    def MainWindow(self, wait=10):
        return WaitFor(
            lambda: next((w for w in self.Windows() if w["name"].startswith(TITLE)), None),
            wait,
            "the main window",
        )

    def FindMainWindow(self):
        """None while the window was never shown: Qt creates it on the first show."""
        return next((w for w in self.Windows() if w["name"].startswith(TITLE)), None)

    def Named(self, name):
        return next((w for w in self.Windows() if w["name"] == name and w["viewable"]), None)

    def Focused(self, name):
        """The window of that name once it has the keyboard focus: keys sent
        before then go to the window that had it."""
        window = self.Named(name)
        return window if window and self.desktop.Focus() == window["id"] else None

    def MainShown(self):
        main = self.MainWindow()
        return (
            self.desktop.Info(main["id"])["viewable"]
            and self.desktop.WmState(main["id"]) == "Normal"
        )

    def MainHidden(self):
        main = self.FindMainWindow()
        if main is None:
            return self.Running()
        return (
            not self.desktop.Info(main["id"])["viewable"]
            and self.desktop.WmState(main["id"]) is None
        )

    def MainMinimized(self):
        main = self.FindMainWindow()
        return main is not None and self.desktop.WmState(main["id"]) == "Iconic"

    def FirstTick(self):
        """Waits for the first tick (10 s after start) to show the due record."""
        return WaitFor(lambda: self.Named(OVERLAY_TITLE), 20, "the first tick's alarm text")

    def StateFile(self):
        """The alarm state file's text, empty while there is none."""
        try:
            with open(os.path.join(self.folder, "calepin.alm"), "rb") as state:
                return state.read().decode("cp1252")
        except FileNotFoundError:
            return ""

    def DataFile(self):
        with open(self.data, "rb") as data:
            return data.read().decode("cp1252")

    def TrayIcon(self):
        """The icon's window, when it is docked and shown."""
        for w in self.Windows():
            x, y, width, height = w["geometry"]
            if w["viewable"] and width <= 48 and height <= 48 and not w["name"].startswith(TITLE):
                return w
        return None

    def Menu(self):
        for w in self.Windows():
            x, y, width, height = w["geometry"]
            if (
                w["viewable"]
                and height > 48
                and not w["name"].startswith(TITLE)
                and w["name"] not in (BOX_TITLE, OVERLAY_TITLE)
            ):
                return w
        return None

    def ClickIcon(self, button):
        # A panel lays its icons out again after one docks, and grows and
        # moves itself after that: click where the icon has settled inside a
        # panel on the screen, not where it first appeared.
        seen = []

        def Settled():
            icon = self.TrayIcon()
            where = None
            if icon is not None:
                # A window of its own at first, until the panel takes it in.
                panel = self.desktop.TopLevel(icon["id"])
                panel = panel != icon["id"] and self.desktop.Info(panel)
                where = panel and (icon["geometry"], panel["geometry"])
            seen.append(where)
            return icon if where and Within(*where) and seen[-2:] == [where] * 2 else None

        icon = WaitFor(Settled, 10, "the tray icon")
        x, y, width, height = icon["geometry"]
        self.desktop.Click(x + width // 2, y + height // 2, button)


class DesktopTest(unittest.TestCase):
    """One desktop for all the tests of a class: started before the first,
    stopped after the last, and stopped at once when its start fails."""

    tray = True  # trayer as the notification area
    session_bus = False  # a private session bus, `bus` a python3-dbus connection to it

    @classmethod
    def NewDesktop(cls):
        return Desktop()

    @classmethod
    def StartDesktop(cls):
        """What the class needs started; a subclass adds its own pieces here."""
        cls.desktop.Start(tray=cls.tray)
        if cls.session_bus:
            cls.desktop.StartBus()
            import dbus  # Debian package python3-dbus

            cls.dbus = dbus
            cls.bus = dbus.bus.BusConnection(cls.desktop.bus)

    @classmethod
    def setUpClass(cls):
        cls.desktop = cls.NewDesktop()
        try:
            cls.StartDesktop()
        except BaseException:
            cls.desktop.Stop()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.session_bus:
            cls.bus.close()
        cls.desktop.Stop()

    def Launch(self, arguments=(), **kwargs):
        """Calepin on this desktop, stopped when the test ends."""
        app = Calepin(self.desktop, arguments, **kwargs)
        self.addCleanup(app.Stop)
        return app


class StatusNotifier:
    """The notification area as a StatusNotifierItem host sees it: read over
    the private session bus with python3-dbus."""

    WATCHER = "org.kde.StatusNotifierWatcher"
    ITEM = "org.kde.StatusNotifierItem"
    MENU = "com.canonical.dbusmenu"
    PROPERTIES = "org.freedesktop.DBus.Properties"

    def __init__(self, desktop):
        import dbus  # Debian package python3-dbus

        self.dbus = dbus
        self.bus = dbus.bus.BusConnection(desktop.bus)

    def Close(self):
        self.bus.close()

    def Items(self):
        """Each registered item as (service, path); empty without a watcher."""
        try:
            watcher = self.bus.get_object(self.WATCHER, "/StatusNotifierWatcher", introspect=False)
            names = watcher.Get(
                self.WATCHER, "RegisteredStatusNotifierItems", dbus_interface=self.PROPERTIES
            )
        except self.dbus.DBusException:
            return []
        found = []
        for name in names:
            service, _, path = str(name).partition("/")
            # GNOME's extension writes "service@/path".
            found.append((service.rstrip("@"), "/" + (path or "StatusNotifierItem")))
        return found

    def ItemOf(self, pid):
        """The item a process registered, or None."""
        for service, path in self.Items():
            try:
                if (
                    self.bus.call_blocking(
                        "org.freedesktop.DBus",
                        "/org/freedesktop/DBus",
                        "org.freedesktop.DBus",
                        "GetConnectionUnixProcessID",
                        "s",
                        (service,),
                    )
                    == pid
                ):
                    return service, path
            except self.dbus.DBusException:
                pass
        return None

    def Watching(self):
        """Whether a watcher owns its name on the bus."""
        try:
            self.bus.get_name_owner(self.WATCHER)
            return True
        except self.dbus.DBusException:
            return False

    def HostRegistered(self):
        """Whether a host that draws the items has told the watcher."""
        try:
            watcher = self.bus.get_object(self.WATCHER, "/StatusNotifierWatcher", introspect=False)
            return bool(
                watcher.Get(
                    self.WATCHER, "IsStatusNotifierHostRegistered", dbus_interface=self.PROPERTIES
                )
            )
        except self.dbus.DBusException:
            return False

    def Activate(self, item):
        """A host's primary click on the item."""
        self.bus.get_object(item[0], item[1], introspect=False).Activate(
            0, 0, dbus_interface=self.ITEM
        )

    def Properties(self, item):
        service, path = item
        return self.bus.get_object(service, path, introspect=False).GetAll(
            self.ITEM, dbus_interface=self.PROPERTIES
        )

    def Tip(self, item):
        """The tooltip's title: Qt writes the whole tip there."""
        return str(self.Properties(item)["ToolTip"][2])

    def MenuEntries(self, item, submenu=None):
        """(id, label) of each entry a host shows in the item's D-Bus menu, in
        order; of the entry labelled submenu's own menu when given."""
        service = item[0]
        menu = self.bus.get_object(service, self.Properties(item)["Menu"], introspect=False)
        layout = menu.GetLayout(0, -1, self.dbus.Array([], signature="s"), dbus_interface=self.MENU)
        children = layout[1][2]
        if submenu is not None:
            children = next(c[2] for c in children if str(c[1].get("label", "")) == submenu)
        return [
            (int(child[0]), str(child[1].get("label", "")))
            for child in children
            if bool(child[1].get("visible", True))
        ]

    def Click(self, item, label, submenu=None):
        """A host's click on a menu entry: the "clicked" event."""
        service = item[0]
        menu = self.bus.get_object(service, self.Properties(item)["Menu"], introspect=False)
        entry = dict((text, number) for number, text in self.MenuEntries(item, submenu))[label]
        menu.Event(
            entry,
            "clicked",
            self.dbus.Int32(0, variant_level=1),
            self.dbus.UInt32(0),
            dbus_interface=self.MENU,
        )


class WaylandDesktop(Desktop):
    """sway headless with XWayland, run as an unprivileged user (sway refuses
    root), on a session bus of its own that the test, as root, may read too."""

    USER = (65534, 65534)  # nobody

    def __init__(self):
        super().__init__()
        self.started = []

    def Start(self, tray=False):
        os.chmod(self.folder, 0o755)
        run = os.path.join(self.folder, "run")
        os.makedirs(run, mode=0o700)
        with open(os.path.join(self.folder, "bus.conf"), "w") as conf:
            conf.write(BUS_CONFIG % os.path.join(run, "bus"))
        with open(os.path.join(self.folder, "sway.conf"), "w") as conf:
            conf.write("output HEADLESS-1 resolution %dx%d\nxwayland enable\n" % SCREEN)
        waybar = os.path.join(self.folder, "config", "waybar")
        os.makedirs(waybar)
        with open(os.path.join(waybar, "config"), "w") as conf:
            conf.write('{"position": "top", "height": 26, "modules-right": ["tray"]}\n')
        self.Chown()
        self.Spawn(
            ["dbus-daemon", "--config-file", os.path.join(self.folder, "bus.conf"), "--nofork"],
            preexec_fn=self.Drop,
        )
        WaitFor(lambda: os.path.exists(os.path.join(run, "bus")), 10, "the session bus")
        self.bus = "unix:path=" + os.path.join(run, "bus")
        self.Spawn(["sway", "-c", os.path.join(self.folder, "sway.conf")], preexec_fn=self.Drop)
        WaitFor(lambda: glob.glob(os.path.join(run, "sway-ipc.*.sock")), 20, "sway")
        WaitFor(lambda: os.path.exists(os.path.join(run, "wayland-1")), 20, "sway's display")

    def Chown(self):
        for root, folders, files in os.walk(self.folder):
            for name in [root] + [os.path.join(root, f) for f in folders + files]:
                os.chown(name, *self.USER)

    def Drop(self):
        os.setgroups([])
        os.setgid(self.USER[1])
        os.setuid(self.USER[0])

    def Environment(self, extra=None):
        env = super().Environment()
        env.pop("DISPLAY", None)
        run = env["XDG_RUNTIME_DIR"]
        env.update(
            {
                "WLR_BACKENDS": "headless",
                "WLR_RENDERER": "pixman",
                "WLR_LIBINPUT_NO_DEVICES": "1",
                "WAYLAND_DISPLAY": "wayland-1",
            }
        )
        sockets = glob.glob(os.path.join(run, "sway-ipc.*.sock"))
        if sockets:
            env["SWAYSOCK"] = sockets[0]
        env.update(extra or {})
        return env

    def RedPixels(self):
        data = subprocess.run(
            ["grim", "-t", "ppm", "-"], env=self.Environment(), capture_output=True, timeout=20
        ).stdout
        parts = data.split(maxsplit=4)
        # Below the bar, whose icon has red in it.
        raw = parts[4][40 * int(parts[1]) * 3 :]
        return sum(1 for i in range(0, len(raw) - 2, 3) if raw[i : i + 3] == b"\xff\x00\x00")

    def Sway(self, *command):
        return self.Run(["swaymsg"] + list(command), check=True)

    def Tree(self):
        """Every window sway manages, by name, with whether it is focused."""
        import json

        found = {}

        def Walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("name"):
                found[node["name"]] = node.get("focused", False)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                Walk(child)

        Walk(json.loads(self.Sway("-t", "get_tree")))
        return found

    def Exec(self, name, argv, env=None):
        """Starts a program as sway does, so that it gets sway's XWayland
        display; returns its process id."""
        script = os.path.join(self.folder, name + ".sh")
        pid = os.path.join(self.folder, name + ".pid")
        exports = "".join("export %s='%s'\n" % item for item in (env or {}).items())
        with open(script, "w") as out:
            out.write(
                "#!/bin/sh\necho $$ > %s\n%sexec %s > %s.log 2>&1\n"
                % (
                    pid,
                    exports,
                    " ".join("'%s'" % a for a in argv),
                    os.path.join(self.folder, name),
                )
            )
        os.chmod(script, 0o755)
        self.Chown()
        self.Sway("exec", script)

        def Read():
            if not os.path.exists(pid):
                return None
            with open(pid) as text:
                return text.read().strip()

        number = int(WaitFor(Read, 10, name + " started"))
        self.started.append(number)
        return number

    def Stop(self):
        for number in self.started:
            try:
                os.kill(number, signal.SIGTERM)
            except ProcessLookupError:
                pass
        super().Stop()


class PlasmaDesktop(Desktop):
    """KDE Plasma 5 on Xvfb: kwin_x11, kded5 (the StatusNotifierItem watcher),
    plasmashell (the host and its panel, drawn in software) and, in KDE's own
    order, xembedsniproxy, each started and stopped on its own."""

    KDE = {
        "XDG_CURRENT_DESKTOP": "KDE",
        "KDE_SESSION_VERSION": "5",
        "KDE_FULL_SESSION": "true",
        "QT_QUICK_BACKEND": "software",
        "LIBGL_ALWAYS_SOFTWARE": "1",
        "KWIN_COMPOSE": "N",
    }

    def __init__(self):
        super().__init__()
        self.watcher = None
        self.shell = None
        self.proxy = None

    def Environment(self, extra=None):
        env = super().Environment(self.KDE)
        env.update(extra or {})
        return env

    def Start(self, tray=False):
        self.StartServer(noreset=True)
        # The bus after the display: the services it starts need it.
        self.StartBus()
        self.Spawn(["kwin_x11", "--replace"])
        WaitFor(lambda: self.x11.SelectionOwner("WM_S0"), 30, "kwin")
        self.host = StatusNotifier(self)

    def StartWatcher(self):
        self.watcher = self.Spawn(["kded5"])
        WaitFor(self.host.Watching, 60, "kded5's watcher")

    def StartShell(self):
        self.shell = self.Spawn(["plasmashell", "--no-respawn"])
        WaitFor(self.host.HostRegistered, 120, "plasmashell's notification area")
        WaitFor(self.PanelShown, 60, "the panel")

    def PanelShown(self):
        for window in self.Run(["xdotool", "search", "--class", "plasmashell"]).split():
            info = self.Info(int(window))
            if info and info["viewable"] and info["geometry"][3] < 100:
                return info
        return None

    def StopShell(self):
        self.StopProcess(self.shell, grace=10)
        self.shell = None

    def StartProxy(self):
        self.proxy = self.Spawn(["xembedsniproxy"])
        WaitFor(self.TrayPresent, 30, "xembedsniproxy's XEmbed selection")

    def Stop(self):
        if getattr(self, "host", None):
            self.host.Close()
        super().Stop()


class LxqtDesktop(Desktop):
    """LXQt's panel on Xvfb and openbox, with Debian's default panel
    (found through XDG_CONFIG_DIRS, as LXQt's session sets it)."""

    def Environment(self, extra=None):
        env = super().Environment({"XDG_CONFIG_DIRS": "/etc/xdg:/usr/share"})
        env.update(extra or {})
        return env

    def Start(self, tray=False):
        super().Start(tray=False)
        self.StartBus()
        self.host = StatusNotifier(self)

    def StartPanel(self):
        self.tray = self.Spawn(["lxqt-panel"])
        WaitFor(self.host.HostRegistered, 60, "the panel's notification area")

    def Stop(self):
        if getattr(self, "host", None):
            self.host.Close()
        super().Stop()


class GnomeDesktop(Desktop):
    """GNOME Shell headless on Wayland, with its own Xwayland for Calepin, on
    private session and system buses; driven and read through the shell's own
    Eval and Screenshot, which a small test extension opens (the shell then
    says it is in unsafe mode)."""

    TEST_EXTENSION = "calepin-test@calepin"
    APPINDICATOR = "ubuntu-appindicators@ubuntu.com"
    SHELL = "org.gnome.Shell"
    SIZE = (1280, 800)

    def __init__(self):
        super().__init__()
        self.wayland = "wayland-calepin"
        self.xauthority = None
        self.shell = None
        self.eval_error = None

    def Environment(self, extra=None):
        env = super().Environment()
        env.update(
            {
                "XDG_SESSION_TYPE": "wayland",
                "XDG_CURRENT_DESKTOP": "GNOME",
                "WAYLAND_DISPLAY": self.wayland,
                "LIBGL_ALWAYS_SOFTWARE": "1",
            }
        )
        if getattr(self, "system_bus", None):
            env["DBUS_SYSTEM_BUS_ADDRESS"] = self.system_bus
        if self.xauthority:
            env["XAUTHORITY"] = self.xauthority
        env.update(extra or {})
        return env

    def Start(self, extensions=()):
        import dbus  # Debian package python3-dbus

        run = os.path.join(self.folder, "run")
        os.makedirs(run, mode=0o700)
        # A stand-in system bus: the shell will not start without one.
        self.StartBus()
        self.system_bus, self.bus = self.bus, None
        self.StartBus()
        folder = os.path.join(self.folder, "data", "gnome-shell", "extensions", self.TEST_EXTENSION)
        os.makedirs(folder)
        with open(os.path.join(folder, "metadata.json"), "w") as out:
            out.write(
                '{"uuid": "%s", "name": "Calepin tests", "description": "Eval for the tests",'
                ' "shell-version": ["43"]}\n' % self.TEST_EXTENSION
            )
        with open(os.path.join(folder, "extension.js"), "w") as out:
            out.write(
                "function init() {\n  return { enable() { global.context.unsafe_mode = true; },"
                " disable() {} };\n}\n"
            )
        enabled = [self.TEST_EXTENSION] + list(extensions)
        self.Run(["gsettings", "set", "org.gnome.shell", "enabled-extensions", str(enabled)], True)
        self.shell = self.Spawn(
            ["gnome-shell", "--headless", "--wayland", "--virtual-monitor", "%dx%d" % self.SIZE]
            + ["--wayland-display=" + self.wayland],
            env=self.Environment({"RUNNING_UNDER_GDM": "1"}),
        )
        self.shell_log = os.path.join(self.folder, "log-%d.txt" % (len(self.processes) - 1))
        self.dbus = dbus
        self.session = dbus.bus.BusConnection(self.bus)
        try:
            WaitFor(
                lambda: self.shell.poll() is not None or self.Answers(), 120, "the shell's Eval"
            )
        except AssertionError as timeout:
            raise AssertionError(
                "%s (last: %s); the shell's log ends:\n%s"
                % (timeout, self.eval_error, self.ShellLog())
            )
        if self.shell.poll() is not None:
            raise AssertionError(
                "the shell ended (%d) at start; its log ends:\n%s"
                % (self.shell.returncode, self.ShellLog())
            )
        # The overview opens at the end of the start-up animation: hidden
        # before then, it comes back.
        WaitFor(
            lambda: self.Eval("Main.layoutManager._startingUp") is False, 60, "the shell's start-up"
        )
        self.Eval("Main.overview.hide()")
        WaitFor(lambda: self.Eval("Main.overview.visible") is False, 20, "the overview hidden")
        # Mutter starts its Xwayland on a display of its own choosing.
        display = WaitFor(self.XDisplay, 30, "the shell's X display")
        self.display = display
        self.xauthority = WaitFor(
            lambda: (glob.glob(os.path.join(run, ".mutter-Xwaylandauth.*")) or [None])[0],
            30,
            "the Xwayland authority file",
        )

    def ShellLog(self):
        with open(self.shell_log, errors="replace") as text:
            return "".join(text.readlines()[-30:])

    def XDisplay(self):
        import re

        with open(self.shell_log, errors="replace") as text:
            found = re.search(r"Using public X11 display (:\d+)", text.read())
        return found.group(1) if found else None

    def Answers(self):
        try:
            self.Eval("1")
            return True
        except Exception as error:  # the shell not up yet, or Eval still closed
            self.eval_error = error
            return False

    def Eval(self, code):
        """Runs JavaScript in the shell; returns its value read as JSON."""
        import json

        shell = self.session.get_object(self.SHELL, "/org/gnome/Shell", introspect=False)
        ok, value = shell.Eval(code, dbus_interface=self.SHELL)
        if not ok:
            raise RuntimeError("Eval failed: %s: %s" % (code, value))
        return json.loads(value) if value else None

    def Screenshot(self, name):
        path = os.path.join(os.environ.get("CALEPIN_XDESK_SHOTS", self.folder), name + ".png")
        shot = self.session.get_object(self.SHELL, "/org/gnome/Shell/Screenshot", introspect=False)
        shot.Screenshot(False, False, path, dbus_interface="org.gnome.Shell.Screenshot")
        return path

    def ShellWindows(self):
        """Every window the shell shows, bottom first: title, pid, geometry,
        minimized, focused, and whether it is an X override-redirect window."""
        return self.Eval(
            "global.get_window_actors().map(a => { const w = a.meta_window;"
            " const r = w.get_frame_rect(); return {title: w.get_title(), pid: w.get_pid(),"
            " x: r.x, y: r.y, width: r.width, height: r.height, minimized: w.minimized,"
            " focused: w.has_focus(), shown: a.visible && !w.minimized,"
            " override: w.is_override_redirect(),"
            " here: w.located_on_workspace(global.workspace_manager.get_active_workspace())}; })"
        )

    def ClickWindow(self, title):
        """Clicks in the middle of a window: the way a user gives it the focus."""
        for window in self.ShellWindows():
            if window["title"] == title and window["shown"]:
                self.PointerClick(
                    window["x"] + window["width"] / 2, window["y"] + window["height"] / 2
                )
                return True
        return False

    def Focused(self):
        return self.Eval(
            "global.display.focus_window ? global.display.focus_window.get_title() : ''"
        )

    def Indicator(self, service):
        """The key in the top bar's status area of the AppIndicator
        extension's icon for an item's bus name, or None."""
        return self.Eval(
            "Object.keys(Main.panel.statusArea).find(k => k.includes(%s)) || null"
            % json_string(service)
        )

    def IndicatorMenu(self, key):
        """The extension's menu for the icon, as shown: (label, sensitive) of
        each entry; separators have no label."""
        return self.Eval(
            "Main.panel.statusArea[%s].menu._getMenuItems().map(i =>"
            " [i.label ? i.label.text : '', i.reactive])" % json_string(key)
        )

    def IndicatorMenuOpen(self, key):
        return self.Eval("Main.panel.statusArea[%s].menu.isOpen" % json_string(key))

    def ActorCenter(self, expression):
        """The centre, on the screen, of the actor an expression names; waits
        for it to be laid out, which comes a moment after it joins the stage."""

        def Center():
            return self.Eval(
                "(() => { const a = %s; if (!a || !a.is_mapped()) return null;"
                " const [x, y] = a.get_transformed_position();"
                " const [w, h] = a.get_transformed_size();"
                " const c = [x + w / 2, y + h / 2];"
                " return w > 0 && h > 0 && c.every(Number.isFinite) ? c : null; })()" % expression
            )

        return WaitFor(Center, 10, "the actor laid out: " + expression)

    def PointerClick(self, x, y, clicks=1):
        """Clicks with a virtual pointer, as a user's mouse would."""
        self.Eval(
            "(() => { const C = imports.gi.Clutter; const G = imports.gi.GLib;"
            " if (!global._calepinPointer) global._calepinPointer = C.get_default_backend()"
            ".get_default_seat().create_virtual_device(C.InputDeviceType.POINTER_DEVICE);"
            " const p = global._calepinPointer;"
            " p.notify_absolute_motion(G.get_monotonic_time(), %f, %f);"
            " for (let i = 0; i < %d; i++) {"
            " p.notify_button(G.get_monotonic_time(), C.BUTTON_PRIMARY, C.ButtonState.PRESSED);"
            " p.notify_button(G.get_monotonic_time(), C.BUTTON_PRIMARY, C.ButtonState.RELEASED); }"
            " return true; })()" % (x, y, clicks)
        )

    def ClickIndicator(self, key, clicks=1):
        self.PointerClick(*self.ActorCenter("Main.panel.statusArea[%s]" % json_string(key)), clicks)

    def ChooseInIndicatorMenu(self, key, label):
        """Opens the icon's menu with a click and clicks the entry."""
        if not self.IndicatorMenuOpen(key):
            self.ClickIndicator(key)
        WaitFor(lambda: self.IndicatorMenuOpen(key), 10, "the icon's menu open")
        entry = (
            "Main.panel.statusArea[%s].menu._getMenuItems().find(i => i.label && i.label.text === %s)"
            % (json_string(key), json_string(label))
        )
        self.PointerClick(*self.ActorCenter(entry))

    def CalepinWindows(self, pid):
        """The shell's windows of one process, bottom first."""
        return [w for w in self.ShellWindows() if w["pid"] == pid]

    def LaunchToken(self):
        """A startup id from the shell, as its app grid hands one to a
        program it starts; None where the shell gives none."""
        try:
            return self.Eval(
                "(() => { const Gio = imports.gi.Gio;"
                " const info = Gio.AppInfo.create_from_commandline('calepin', 'Calepin', 0);"
                " const context = global.create_app_launch_context(0, -1);"
                " return context.get_startup_notify_id(info, []) || null; })()"
            )
        except Exception:  # no launch context in this shell
            return None

    def StartupPending(self, token):
        """Whether the shell still waits for the launch with this startup id."""
        return self.Eval(
            "imports.gi.Shell.WindowTracker.get_default().get_startup_sequences()"
            ".some(s => s.get_id() === %s)" % json_string(token)
        )

    def MinimizeWindow(self, title):
        return self.Eval(
            "(() => { const a = global.get_window_actors().find(a =>"
            " a.meta_window.get_title() === %s); if (!a) return false;"
            " a.meta_window.minimize(); return true; })()" % json_string(title)
        )

    def NewWorkspace(self):
        """Opens a new workspace and goes there; its index."""
        return self.Eval(
            "global.workspace_manager.append_new_workspace(true, global.get_current_time())"
            ".index()"
        )

    def CloseWindow(self, title, pid):
        """Asks a window to close, as its title bar's close button does."""
        return self.Eval(
            "(() => { const a = global.get_window_actors().find(a =>"
            " a.meta_window.get_title() === %s && a.meta_window.get_pid() === %d);"
            " if (!a) return false; a.meta_window.delete(global.get_current_time());"
            " return true; })()" % (json_string(title), pid)
        )

    def DismissNotifications(self, summary):
        """Closes the tray's notifications with that summary, as the user
        would: a copy that ended leaves its notification behind."""
        self.Eval(
            "Main.messageTray.getSources().flatMap(s => s.notifications)"
            ".filter(n => n.title === %s).forEach(n => n.destroy())" % json_string(summary)
        )

    def InvokeNotificationAction(self, summary, label):
        """Clicks a notification's button as the shell's banner does."""
        return self.Eval(
            "(() => { const n = Main.messageTray.getSources().flatMap(s => s.notifications)"
            ".find(n => n.title === %s); const a = n && n.actions.find(a => a.label === %s);"
            " if (!a) return false; a.callback(); return true; })()"
            % (json_string(summary), json_string(label))
        )

    def Notifications(self):
        """(summary, body) of each notification in the shell's message tray."""
        return self.Eval(
            "Main.messageTray.getSources().flatMap(s => s.notifications.map(n =>"
            " [n.title, n.bannerBodyText]))"
        )

    def Stop(self):
        if getattr(self, "session", None):
            self.session.close()
        if self.shell is not None:
            self.StopProcess(self.shell, grace=10)
        super().Stop()


def json_string(text):
    import json

    return json.dumps(text)


BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""
