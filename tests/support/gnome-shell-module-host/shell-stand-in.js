// For Tamlo's tests: what Tamlo's GNOME Shell extension uses of GNOME Shell, standing
// in for its window tracker (the Shell module) and its display (global.display).

export class StandInWindow {
    constructor(appId, wmClass, pid) {
        this._appId = appId;
        this._wmClass = wmClass;
        this._pid = pid;
    }

    get appId() {
        return this._appId;
    }

    get_wm_class() {
        return this._wmClass || null;
    }

    get_pid() {
        return this._pid || -1;
    }
}

class StandInDisplay {
    constructor() {
        this.focus_window = null;
        this._handlers = new Map();
        this._nextId = 1;
    }

    connect(signal, callback) {
        const id = this._nextId++;
        this._handlers.set(id, {signal, callback});
        return id;
    }

    disconnect(id) {
        this._handlers.delete(id);
    }

    get handlerCount() {
        return this._handlers.size;
    }

    focus(window) {
        this.focus_window = window;
        for (const {signal, callback} of [...this._handlers.values()]) {
            if (signal === 'notify::focus-window')
                callback(this);
        }
    }
}

export const display = new StandInDisplay();

const tracker = {
    // Windows of no installed application get a made-up "window:" id, as in the shell.
    get_window_app(window) {
        const id = window.appId || `window:${window.get_pid()}`;
        return {get_id: () => id};
    },
};

export default {
    WindowTracker: {
        get_default: () => tracker,
    },
};
