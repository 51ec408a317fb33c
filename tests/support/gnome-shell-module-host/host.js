// For Tamlo's tests: runs Tamlo's GNOME Shell extension of the module kind (GNOME
// Shell 45 and later) outside a shell, which no test machine of GNOME Shell 44 or
// earlier can start. Stand-ins take the place of the shell's Extension class, its
// window tracker and its display; the host owns GNOME Shell's name on the session
// bus, as the shell does, and the test moves the focus through /test/Control.
// The extension's imports of the shell's modules are pointed at the stand-ins by the
// test when it copies the extension beside this file.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';

import FocusedAppPublisher from './extension.js';
import {display, StandInWindow} from './shell-stand-in.js';

globalThis.global = {display};

const ControlXml = `<node>
  <interface name="test.Control">
    <method name="Focus">
      <arg type="s" direction="in" name="appId"/>
      <arg type="s" direction="in" name="wmClass"/>
      <arg type="u" direction="in" name="pid"/>
    </method>
    <method name="Disable"/>
    <method name="Handlers">
      <arg type="u" direction="out" name="count"/>
    </method>
  </interface>
</node>`;

const here = GLib.path_get_dirname(GLib.filename_from_uri(import.meta.url)[0]);
const [, metadataBytes] = GLib.file_get_contents(GLib.build_filenamev([here, 'metadata.json']));
const metadata = JSON.parse(new TextDecoder().decode(metadataBytes));
const extension = new FocusedAppPublisher(metadata);

const control = Gio.DBusExportedObject.wrapJSObject(ControlXml, {
    Focus(appId, wmClass, pid) {
        display.focus(appId || wmClass || pid ? new StandInWindow(appId, wmClass, pid) : null);
    },
    Disable() {
        extension.disable();
    },
    Handlers() {
        return display.handlerCount;
    },
});

const loop = new GLib.MainLoop(null, false);
Gio.bus_own_name(Gio.BusType.SESSION, 'org.gnome.Shell', Gio.BusNameOwnerFlags.NONE,
    connection => {
        control.export(connection, '/test/Control');
        extension.enable();
    },
    () => print('ready'),
    () => loop.quit());
loop.run();
