// GNOME Shell 43 and 44: the extension as a script of the shell's `imports` system.
'use strict';

const {Clutter, Gio, GLib, St} = imports.gi;
const Main = imports.ui.main;

