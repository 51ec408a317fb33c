#!/usr/bin/python3
# A stand-in for NetworkManager on a private bus: it owns org.freedesktop.NetworkManager
# and serves the manager's State and Connectivity properties (read through
# org.freedesktop.DBus.Properties, as Qt's and GLib's network monitors read them).
# Each line "online", "portal", "local" or "offline" on standard input changes both,
# announces the change with PropertiesChanged and answers "changed".
# Usage: fake_networkmanager.py BUS_ADDRESS (prints "ready" once it owns the name;
# it starts online).
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.NetworkManager"
PATH = "/org/freedesktop/NetworkManager"
XML = """
<node>
  <interface name="org.freedesktop.NetworkManager">
    <property name="State" type="u" access="read"/>
    <property name="Connectivity" type="u" access="read"/>
    <property name="Metered" type="u" access="read"/>
    <property name="PrimaryConnectionType" type="s" access="read"/>
  </interface>
</node>
"""

# NetworkManager's NMState and NMConnectivityState for each condition.
CONDITIONS = {
    "online": (70, 4),  # connected, global; full connectivity
    "portal": (60, 2),  # connected, site; behind a captive portal
    "local": (50, 1),  # connected, local only; no connectivity
    "offline": (20, 1),  # disconnected
}


def main():
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    bus = Gio.DBusConnection.new_for_address_sync(sys.argv[1], flags, None, None)
    state = {"now": CONDITIONS["online"]}

    def properties():
        nm_state, connectivity = state["now"]
        return {
            "State": GLib.Variant("u", nm_state),
            "Connectivity": GLib.Variant("u", connectivity),
            "Metered": GLib.Variant("u", 0),
            "PrimaryConnectionType": GLib.Variant("s", "802-3-ethernet"),
        }

    def get_property(connection, sender, path, interface, name):
        return properties().get(name)

    interface = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    bus.register_object(PATH, interface, None, get_property, None)
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                  GLib.Variant("(su)", (NAME, 4)), None, Gio.DBusCallFlags.NONE, -1, None)

    def on_input(channel, condition):
        line = channel.readline()
        if not line:
            loop.quit()
            return False
        command = line.strip()
        if command in CONDITIONS:
            state["now"] = CONDITIONS[command]
            changed = {key: value for key, value in properties().items() if key in ("State", "Connectivity")}
            bus.emit_signal(None, PATH, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                            GLib.Variant("(sa{sv}as)", (NAME, changed, [])))
            bus.flush_sync(None)
            print("changed", flush=True)
        return True

    loop = GLib.MainLoop()
    channel = GLib.IOChannel.unix_new(sys.stdin.fileno())
    GLib.io_add_watch(channel, GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP, on_input)
    print("ready", flush=True)
    loop.run()


if __name__ == "__main__":
    main()
