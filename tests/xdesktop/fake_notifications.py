"""A notification server for the tests: org.freedesktop.Notifications on the
session bus, writing every call it gets to a log (one JSON object a line),
with a test interface to play the user: choose an action, dismiss.

Usage: fake_notifications.py LOG CAPABILITY...
"""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
TEST = "org.calepin.Test"


class Server(dbus.service.Object):
    def __init__(self, bus, log, capabilities):
        super().__init__(bus, PATH)
        self.log = log
        self.capabilities = capabilities
        self.next_id = 1

    def Write(self, call, **fields):
        fields["call"] = call
        with open(self.log, "a", encoding="utf-8") as log:
            log.write(json.dumps(fields) + "\n")

    @dbus.service.method(NAME, out_signature="as")
    def GetCapabilities(self):
        return self.capabilities

    @dbus.service.method(NAME, out_signature="ssss")
    def GetServerInformation(self):
        return ("fake", "calepin-tests", "1", "1.2")

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        number = int(replaces_id)
        if number == 0:
            number = self.next_id
            self.next_id += 1
        self.Write(
            "Notify",
            id=number,
            app_name=str(app_name),
            replaces_id=int(replaces_id),
            app_icon=str(app_icon),
            summary=str(summary),
            body=str(body),
            actions=[str(a) for a in actions],
            urgency=int(hints["urgency"]) if "urgency" in hints else None,
            sound_name=str(hints.get("sound-name", "")),
            timeout=int(timeout),
        )
        return number

    @dbus.service.method(NAME, in_signature="u")
    def CloseNotification(self, number):
        self.Write("CloseNotification", id=int(number))
        self.NotificationClosed(number, 3)

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, number, action):
        pass

    @dbus.service.signal(NAME, signature="us")
    def ActivationToken(self, number, token):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, number, reason):
        pass

    @dbus.service.method(TEST, in_signature="us")
    def Invoke(self, number, action):
        """The user chose an action: the server closes the notification."""
        self.ActivationToken(number, "fake-token")
        self.ActionInvoked(number, action)
        self.NotificationClosed(number, 2)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    server = Server(bus, sys.argv[1], sys.argv[2:])
    # The name last: a client that sees it finds the object ready.
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    loop = GLib.MainLoop()
    bus.call_on_disconnection(lambda _connection: loop.quit())
    loop.run()
    del name, server


if __name__ == "__main__":
    main()
