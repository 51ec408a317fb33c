// Tamlo's GNOME Shell extension (GNOME Shell 43 and 44): publishes on the session
// bus which application is in front, its desktop id, window class and process,
// never a window title. Tamlo reads it; nothing else is done.
/* exported init */
const {Gio, GLib, Shell} = imports.gi;

const ObjectPath = '/com/quellhaven/Tamlo/FocusedApp';
const InterfaceXml = `<node>
  <interface name="com.quellhaven.Tamlo.FocusedApp">
    <method name="GetFocusedApp">
      <arg type="s" direction="out" name="appId"/>
      <arg type="s" direction="out" name="wmClass"/>
      <arg type="u" direction="out" name="pid"/>
    </method>
    <signal name="FocusedAppChanged">
      <arg type="s" name="appId"/>
      <arg type="s" name="wmClass"/>
      <arg type="u" name="pid"/>
    </signal>
  </interface>
</node>`;

function focusedApp() {
    const window = global.display.focus_window;
    if (!window)
        return ['', '', 0];
    const app = Shell.WindowTracker.get_default().get_window_app(window);
    let appId = app ? app.get_id() || '' : '';
    // Windows of no installed application get a made-up "window:" id.
    if (appId.startsWith('window:'))
        appId = '';
    return [appId, window.get_wm_class() || '', Math.max(0, window.get_pid())];
}

class FocusedAppPublisher {
    enable() {
        this._object = Gio.DBusExportedObject.wrapJSObject(InterfaceXml, {
            GetFocusedApp: () => focusedApp(),
        });
        this._object.export(Gio.DBus.session, ObjectPath);
        this._focusHandler = global.display.connect('notify::focus-window', () => {
            this._object.emit_signal('FocusedAppChanged',
                new GLib.Variant('(ssu)', focusedApp()));
        });
    }

    disable() {
        global.display.disconnect(this._focusHandler);
        this._object.unexport();
        this._object = null;
    }
}

function init() {
    return new FocusedAppPublisher();
}
