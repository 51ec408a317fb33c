#!/usr/bin/python3
# A stand-in for logind on a private bus, for the end-to-end tests: it owns
# org.freedesktop.login1 and, for each line "shutdown" or "sleep"/"wake" on standard
# input, emits PrepareForShutdown(true) or PrepareForSleep(true/false), then answers
# "sent". Usage: fake_logind.py BUS_ADDRESS (prints "ready" once it owns the name).
import sys

from gi.repository import Gio, GLib

PATH = "/org/freedesktop/login1"
INTERFACE = "org.freedesktop.login1.Manager"


def main():
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    bus = Gio.DBusConnection.new_for_address_sync(sys.argv[1], flags, None, None)
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                  GLib.Variant("(su)", ("org.freedesktop.login1", 4)), None, Gio.DBusCallFlags.NONE, -1, None)
    print("ready", flush=True)
    signals = {
        "shutdown": ("PrepareForShutdown", True),
        "sleep": ("PrepareForSleep", True),
        "wake": ("PrepareForSleep", False),
    }
    for line in sys.stdin:
        command = line.strip()
        if command not in signals:
            continue
        name, value = signals[command]
        bus.emit_signal(None, PATH, INTERFACE, name, GLib.Variant("(b)", (value,)))
        bus.flush_sync(None)
        print("sent", flush=True)


if __name__ == "__main__":
    main()
