#!/usr/bin/python3
# A stand-in for GeoClue2 on a private bus, for the end-to-end tests. It owns
# org.freedesktop.GeoClue2, offers exact accuracy and grants every client: a started
# client gets a fix at LATITUDE, LONGITUDE (20 m) at once. The command "dwell" on
# standard input gives every running client a stay there: five fixes (5 m) over the
# last 400 seconds, 20 m apart in turn, as a computer that stays put reports them.
# As the real service may, it answers Stop only after a moment; a Start on a client
# whose Stop is still pending is refused with an error and reported, since GeoClue's
# Qt plugin then goes on with a client it has deleted.
# Prints "ready" once it owns the name, then one line per event:
#   "desktop-id ID", "start PATH", "stop PATH", "fix PATH", "overlap PATH",
#   "dwell sent".
# Usage: geoclue_double.py BUS_ADDRESS LATITUDE LONGITUDE
import sys
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

SERVICE = "org.freedesktop.GeoClue2"
PROPERTIES = "org.freedesktop.DBus.Properties"
ACCURACY_EXACT = 8
STOP_ANSWER_MS = 300
# One metre of latitude, in degrees.
METRE_DEGREES = 1 / 111320


def say(line):
    print(line, flush=True)


class PropertyObject(dbus.service.Object):
    """An object with one interface whose properties are read and written over D-Bus."""

    def __init__(self, bus, path, values):
        super().__init__(bus, path)
        self.path = path
        self.values = values

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if name not in self.values:
            raise dbus.exceptions.DBusException(name, name="org.freedesktop.DBus.Error.UnknownProperty")
        return self.values[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return dbus.Dictionary(self.values, signature="sv")

    @dbus.service.method(PROPERTIES, in_signature="ssv")
    def Set(self, interface, name, value):
        if name not in self.values:
            raise dbus.exceptions.DBusException(name, name="org.freedesktop.DBus.Error.UnknownProperty")
        # The same D-Bus type, without the variant it came in.
        self.values[name] = type(self.values[name])(value)
        if name == "DesktopId":
            say("desktop-id " + str(value))


class Location(PropertyObject):
    def __init__(self, bus, path, latitude, longitude, accuracy, when):
        super().__init__(bus, path, {
            "Latitude": dbus.Double(latitude),
            "Longitude": dbus.Double(longitude),
            "Accuracy": dbus.Double(accuracy),
            "Altitude": dbus.Double(-1.7976931348623157e308),
            "Speed": dbus.Double(-1.0),
            "Heading": dbus.Double(-1.0),
            "Description": dbus.String(""),
            "Timestamp": dbus.Struct((dbus.UInt64(int(when)), dbus.UInt64(int(when % 1 * 1e6))), signature="tt"),
        })


class Client(PropertyObject):
    INTERFACE = SERVICE + ".Client"

    def __init__(self, bus, path, coordinate):
        super().__init__(bus, path, {
            "Location": dbus.ObjectPath("/"),
            "DistanceThreshold": dbus.UInt32(0),
            "TimeThreshold": dbus.UInt32(0),
            "DesktopId": dbus.String(""),
            "RequestedAccuracyLevel": dbus.UInt32(0),
            "Active": dbus.Boolean(False),
        })
        self.coordinate = coordinate
        self.stopping = False
        self.fixes = 0

    @dbus.service.method(INTERFACE)
    def Start(self):
        if self.stopping:
            say("overlap " + self.path)
            raise dbus.exceptions.DBusException("Start while Stop is pending",
                                                name="org.freedesktop.DBus.Error.AccessDenied")
        say("start " + self.path)
        if not self.values["Active"]:
            self.values["Active"] = dbus.Boolean(True)
            # After this call is answered, as the service reports a fix.
            GLib.idle_add(lambda: self.sendFix(0, 20.0, time.time()) and False)

    @dbus.service.method(INTERFACE, async_callbacks=("answer", "fail"))
    def Stop(self, answer, fail):
        say("stop " + self.path)
        self.values["Active"] = dbus.Boolean(False)
        self.stopping = True

        def finish():
            self.stopping = False
            answer()
            return False

        GLib.timeout_add(STOP_ANSWER_MS, finish)

    @dbus.service.signal(INTERFACE, signature="oo")
    def LocationUpdated(self, old, new):
        pass

    # A fix `north` metres north of the coordinate.
    def sendFix(self, north, accuracy, when):
        if not self.values["Active"]:
            return False
        self.fixes += 1
        path = "%s/Location/%d" % (self.path, self.fixes)
        latitude, longitude = self.coordinate
        Location(self.connection, path, latitude + north * METRE_DEGREES, longitude, accuracy, when)
        old = self.values["Location"]
        self.values["Location"] = dbus.ObjectPath(path)
        self.LocationUpdated(old, dbus.ObjectPath(path))
        say("fix " + self.path)
        return True


class Manager(PropertyObject):
    INTERFACE = SERVICE + ".Manager"

    def __init__(self, bus, coordinate):
        super().__init__(bus, "/org/freedesktop/GeoClue2/Manager", {
            "InUse": dbus.Boolean(False),
            "AvailableAccuracyLevel": dbus.UInt32(ACCURACY_EXACT),
        })
        self.coordinate = coordinate
        self.clients = {}
        self.created = []
        self.count = 0

    def dwell(self):
        now = time.time()
        clients = set(self.clients.values()) | set(self.created)
        for step in range(5):
            for client in clients:
                client.sendFix(20 if step % 2 == 0 else 0, 5.0, now - 400 + step * 100)
        say("dwell sent")

    def newClient(self):
        self.count += 1
        return Client(self.connection, "/org/freedesktop/GeoClue2/Client/%d" % self.count, self.coordinate)

    # One client per connection, as the real service keeps it.
    @dbus.service.method(INTERFACE, out_signature="o", sender_keyword="sender")
    def GetClient(self, sender):
        if sender not in self.clients:
            self.clients[sender] = self.newClient()
        return dbus.ObjectPath(self.clients[sender].path)

    @dbus.service.method(INTERFACE, out_signature="o")
    def CreateClient(self):
        self.created.append(self.newClient())
        return dbus.ObjectPath(self.created[-1].path)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(sys.argv[1])
    coordinate = (float(sys.argv[2]), float(sys.argv[3]))
    name = dbus.service.BusName(SERVICE, bus)
    manager = Manager(bus, coordinate)

    def command(source, condition):
        line = sys.stdin.readline()
        if not line:
            return False
        if line.strip() == "dwell":
            manager.dwell()
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, command)
    say("ready")
    GLib.MainLoop().run()
    del name, manager


if __name__ == "__main__":
    main()
