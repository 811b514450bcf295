#!/usr/bin/python3
"""A desktop notification service for the tests (python3-dbus): owns
org.freedesktop.Notifications on the session bus and writes each Notify call as a line of JSON
(app, replaces, icon, summary, body, hints) to the file named, answering ids 1, 2, ...

usage: notification_server.py NOTES_FILE
"""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"


class Notifications(dbus.service.Object):
    def __init__(self, bus, notes):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.notes = notes
        self.last = 0

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.last += 1
        note = {"app": str(app), "replaces": int(replaces), "icon": str(icon), "summary": str(summary),
                "body": str(body), "hints": {str(k): str(v) for k, v in hints.items()}}
        with open(self.notes, "a", encoding="utf-8") as f:
            f.write(json.dumps(note) + "\n")
        return self.last

    @dbus.service.method(NAME, out_signature="as")
    def GetCapabilities(self):
        return ["body", "icon-static"]

    @dbus.service.method(NAME, out_signature="ssss")
    def GetServerInformation(self):
        return ("test notes", "versolune tests", "1", "1.2")


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus)
    Notifications(bus, sys.argv[1])
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
