#!/usr/bin/python3
"""Desktop notification services that only record what they are asked to show.

Owns org.freedesktop.Notifications, and with --portal also the notification
portal (org.freedesktop.portal.Desktop), on the bus in DBUS_SESSION_BUS_ADDRESS.
With --portal-fails the portal answers every call with an error. With
--no-actions the service says it shows no buttons. Prints "ready" once the
names are owned, then one JSON line per call received. A line on stdin,
"invoke ID KEY", presses the button KEY of notification ID (ActionInvoked,
then NotificationClosed); the service exits when stdin closes."""

import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib


def emit(record):
    print(json.dumps(record, ensure_ascii=False), flush=True)


def plain(value):
    if isinstance(value, (dbus.String, str)):
        return str(value)
    if isinstance(value, (dbus.Byte, dbus.Int32, dbus.UInt32, dbus.Int64, dbus.UInt64, int)):
        return int(value)
    if isinstance(value, dict):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    return str(value)


class Notifications(dbus.service.Object):
    def __init__(self, bus, path, actions):
        super().__init__(bus, path)
        self.actions = actions
        self.last_id = 0

    @dbus.service.method("org.freedesktop.Notifications", in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        self.last_id += 1
        emit({"method": "Notify", "id": self.last_id, "app_name": plain(app_name), "app_icon": plain(app_icon),
              "title": plain(summary), "body": plain(body), "actions": plain(actions), "hints": plain(hints)})
        return dbus.UInt32(self.last_id)

    @dbus.service.method("org.freedesktop.Notifications", out_signature="as")
    def GetCapabilities(self):
        return ["body", "actions"] if self.actions else ["body"]

    @dbus.service.signal("org.freedesktop.Notifications", signature="us")
    def ActionInvoked(self, notification_id, key):
        pass

    @dbus.service.signal("org.freedesktop.Notifications", signature="uu")
    def NotificationClosed(self, notification_id, reason):
        pass

    def invoke(self, notification_id, key):
        self.ActionInvoked(dbus.UInt32(notification_id), key)
        # 2: dismissed by the user, as a server does after a button.
        self.NotificationClosed(dbus.UInt32(notification_id), dbus.UInt32(2))


class Portal(dbus.service.Object):
    def __init__(self, bus, path, fails):
        super().__init__(bus, path)
        self.fails = fails

    @dbus.service.method("org.freedesktop.portal.Notification", in_signature="sa{sv}")
    def AddNotification(self, notification_id, notification):
        if self.fails:
            raise dbus.exceptions.DBusException("no backend", name="org.freedesktop.portal.Error.Failed")
        record = {"method": "AddNotification", "id": plain(notification_id)}
        record.update(plain(notification))
        emit(record)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    names = [dbus.service.BusName("org.freedesktop.Notifications", bus)]
    notifications = Notifications(bus, "/org/freedesktop/Notifications", "--no-actions" not in sys.argv)
    if "--portal" in sys.argv or "--portal-fails" in sys.argv:
        names.append(dbus.service.BusName("org.freedesktop.portal.Desktop", bus))
        Portal(bus, "/org/freedesktop/portal/desktop", "--portal-fails" in sys.argv)
    loop = GLib.MainLoop()

    def on_input(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        words = line.split()
        if len(words) == 3 and words[0] == "invoke":
            notifications.invoke(int(words[1]), words[2])
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
    print("ready", flush=True)
    loop.run()


if __name__ == "__main__":
    main()
