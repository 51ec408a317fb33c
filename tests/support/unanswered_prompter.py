#!/usr/bin/python3
# The desktop's password prompt with nobody at the screen, for the keyring tests: it
# owns org.gnome.keyring.SystemPrompter on the bus of a private gnome-keyring
# (scripts/keyring-session) and takes every prompt gnome-keyring begins without ever
# answering it, so the keyring's unlock prompt stays open until it is dismissed.
# Prints "ready" once it owns the name, "prompt" for each prompt begun and "stopped"
# for each one gnome-keyring ends.
# Usage: unanswered_prompter.py BUS_ADDRESS
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

INTERFACE = "org.gnome.keyring.internal.Prompter"


class Prompter(dbus.service.Object):
    @dbus.service.method(INTERFACE, in_signature="o", out_signature="")
    def BeginPrompting(self, callback):
        # Never followed by PromptReady: the prompt is shown and nobody answers.
        print("prompt", flush=True)

    @dbus.service.method(INTERFACE, in_signature="osa{sv}s", out_signature="")
    def PerformPrompt(self, callback, kind, properties, exchange):
        pass

    @dbus.service.method(INTERFACE, in_signature="o", out_signature="")
    def StopPrompting(self, callback):
        print("stopped", flush=True)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(sys.argv[1])
    name = dbus.service.BusName("org.gnome.keyring.SystemPrompter", bus)
    prompter = Prompter(bus, "/org/gnome/keyring/Prompter")
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name, prompter


if __name__ == "__main__":
    main()
