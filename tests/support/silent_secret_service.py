#!/usr/bin/python3
# A keyring that never answers, for the end-to-end tests: it owns
# org.freedesktop.secrets on a private bus and takes every call made to it without
# ever replying, as a keyring waiting on a prompt nobody sees does. Prints "ready"
# once it owns the name, then "call INTERFACE.MEMBER" for each call it keeps waiting.
# Usage: silent_secret_service.py BUS_ADDRESS
import sys

import dbus
import dbus.lowlevel
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(sys.argv[1])
    unanswered = []

    def keep(connection, message):
        if isinstance(message, dbus.lowlevel.MethodCallMessage) and \
                message.get_destination() in ("org.freedesktop.secrets", bus.get_unique_name()):
            unanswered.append(message)  # held, so no reply ever goes out
            print("call %s.%s" % (message.get_interface(), message.get_member()), flush=True)
            return dbus.lowlevel.HANDLER_RESULT_HANDLED
        return dbus.lowlevel.HANDLER_RESULT_NOT_YET_HANDLED

    bus.add_message_filter(keep)
    name = dbus.service.BusName("org.freedesktop.secrets", bus)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
