// For Tamlo's tests: GNOME Shell starts in its overview, where new windows do not
// take the focus; a person would leave it first.
/* exported init */
const Main = imports.ui.main;

class OverviewOff {
    enable() {
        if (Main.layoutManager._startingUp)
            this._handler = Main.layoutManager.connect('startup-complete', () => Main.overview.hide());
        else
            Main.overview.hide();
    }

    disable() {
        if (this._handler)
            Main.layoutManager.disconnect(this._handler);
        this._handler = null;
    }
}

function init() {
    return new OverviewOff();
}
