#!/usr/bin/python3
# Locks or opens the login keyring of a private gnome-keyring (scripts/keyring-session),
# for the end-to-end tests: a desktop that logs in by itself starts with it locked, and
# the person opens it later with the password. Prints "locked" or "unlocked".
# Usage: keyring_lock.py lock|unlock BUS_ADDRESS
import sys

import dbus

COLLECTION = "/org/freedesktop/secrets/collection/login"
PASSWORD = b"tamlo-test"  # the one scripts/keyring-session sets


def main():
    action, address = sys.argv[1], sys.argv[2]
    bus = dbus.bus.BusConnection(address)
    service = bus.get_object("org.freedesktop.secrets", "/org/freedesktop/secrets")
    if action == "lock":
        service.Lock([dbus.ObjectPath(COLLECTION)], dbus_interface="org.freedesktop.Secret.Service")
        print("locked", flush=True)
        return
    # No prompt on a test desktop: gnome-keyring's own interface takes the password.
    _, session = service.OpenSession("plain", dbus.String("", variant_level=1),
                                     dbus_interface="org.freedesktop.Secret.Service")
    internal = dbus.Interface(service, "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface")
    internal.UnlockWithMasterPassword(
        dbus.ObjectPath(COLLECTION),
        dbus.Struct((session, dbus.ByteArray(b""), dbus.ByteArray(PASSWORD), "text/plain"), signature="oayays"))
    print("unlocked", flush=True)


if __name__ == "__main__":
    main()
