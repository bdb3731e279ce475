"""Repeated records on a desktop with a session bus: an occurrence due now is
alarmed and acknowledged as a record is, and a series a synchronised folder
brings in is seen within one tick. Xvfb, openbox and trayer, a private bus
and the logging notification server (fake_notifications.py)."""
import json
import os
import unittest

from xdesk import OVERLAY_TITLE, DesktopTest, WaitFor, WriteSeries

# A Tuesday; the weekly series' 15H occurrence is due, no record stands in.
NOW = "2026-12-15 14:56:30"
WEEKLY = "26/12/01 15H FREQ=WEEKLY;BYDAY=TU - R\u00e9union d'\u00e9quipe"
SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_notifications.py")


class Series(DesktopTest):
    session_bus = True

    def setUp(self):
        self.log = os.path.join(self.desktop.folder, "notifications-%d.log" % self.desktop.runs)
        open(self.log, "w").close()
        server = self.desktop.Spawn(["/usr/bin/python3", SERVER, self.log, "actions", "body"])
        self.addCleanup(self.desktop.StopProcess, server)
        WaitFor(
            lambda: self.bus.name_has_owner("org.freedesktop.Notifications"),
            10,
            "the notification server",
        )

    def Start(self, **kwargs):
        return self.Launch(now=NOW, **kwargs)

    def Posted(self):
        with open(self.log, encoding="utf-8") as lines:
            calls = [json.loads(line) for line in lines if line.strip()]
        return [c for c in calls if c["call"] == "Notify"]

    def DataFile(self, app):
        with open(app.data, "rb") as data:
            return data.read().decode("cp1252")

    def test_occurrence_due_now_is_alarmed_and_acknowledged_into_the_data_file(self):
        app = self.Start(records=["26/12/20 10H  Plus tard"], series=[WEEKLY])
        posted = WaitFor(self.Posted, 30, "the notification")[0]
        self.assertEqual(posted["body"], "R\u00e9union d'\u00e9quipe")
        WaitFor(lambda: app.Named(OVERLAY_TITLE), 20, "the alarm text")
        self.desktop.Screenshot("series-alarm")

        server = self.bus.get_object(
            "org.freedesktop.Notifications", "/org/freedesktop/Notifications"
        )
        server.Invoke(
            self.dbus.UInt32(posted["id"]), "acquitter", dbus_interface="org.calepin.Test"
        )
        WaitFor(
            lambda: "26/12/15 15HV R\u00e9union d'\u00e9quipe" in self.DataFile(app),
            20,
            "the occurrence's V line in the data file",
        )
        WaitFor(lambda: app.Named(OVERLAY_TITLE) is None, 20, "the alarm text erased")
        self.assertIn("26/12/20 10H  Plus tard", self.DataFile(app))
        # The side file is left as it was: the V line stands in for the occurrence.
        with open(os.path.join(app.folder, "calepin.rep"), "rb") as side:
            self.assertEqual(side.read().decode("cp1252"), WEEKLY + "\r\n")
        self.assertEqual(len(self.Posted()), 1, "posted once")

    def test_series_brought_by_a_synchronised_folder_is_seen_within_one_tick(self):
        # Two machines' folders: the series is made on the first (its side
        # file), the sync engine carries the file over to the second.
        first = self.Start(records=["26/12/20 10H  Plus tard"])
        second = self.Start(records=["26/12/20 10H  Plus tard"])
        WaitFor(first.MainShown, 10, "the first window")
        WaitFor(second.MainShown, 10, "the second window")
        self.assertEqual(self.Posted(), [])
        WriteSeries(first.folder, [WEEKLY])
        with open(os.path.join(first.folder, "calepin.rep"), "rb") as side:
            carried = side.read().decode("cp1252").splitlines()
        WriteSeries(second.folder, carried)
        # One tick is ten seconds; both copies alarm the occurrence.
        WaitFor(lambda: len(self.Posted()) == 2, 15, "both copies' notifications")
        self.assertEqual({p["body"] for p in self.Posted()}, {"R\u00e9union d'\u00e9quipe"})


if __name__ == "__main__":
    unittest.main()
