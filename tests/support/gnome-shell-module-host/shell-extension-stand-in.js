// For Tamlo's tests: GNOME Shell's Extension class (resource:///org/gnome/shell/
// extensions/extension.js, GNOME Shell 45 and later), as far as extensions use it.
export class Extension {
    constructor(metadata) {
        this.metadata = metadata;
        this.uuid = metadata.uuid;
    }
}
