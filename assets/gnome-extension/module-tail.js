
export default class OrbiclockExtension extends Extension {
    enable() {
        this._view = new LiveWallpaperView();
        this._view.enable();
    }

    disable() {
        this._view.disable();
        this._view = null;
    }
}
