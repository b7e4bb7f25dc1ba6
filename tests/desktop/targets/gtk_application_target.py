#!/usr/bin/python3
# A GTK 3 application window for desktop tests: a GtkApplication with the id given as the first
# argument, whose window therefore carries _GTK_APPLICATION_ID, and whose class is only its
# program's name ("Tovrik-gtk-application"), as with Mousepad and most GTK applications. Prints
# one line {"window": <id>} once the window is shown, and ends when its stdin closes.
import json
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gio, GLib  # noqa: E402

GLib.set_prgname("tovrik-gtk-application")
from gi.repository import GdkX11, Gtk  # noqa: E402,F401


def main():
    # Not unique: a test's session bus may be missing, and no other instance is to be found anyway.
    app = Gtk.Application(application_id=sys.argv[1], flags=Gio.ApplicationFlags.NON_UNIQUE)

    def activate(application):
        window = Gtk.ApplicationWindow(application=application, title="GTK Application")
        window.set_default_size(300, 120)
        window.show_all()
        print(json.dumps({"window": window.get_window().get_xid()}), flush=True)
        GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                          GLib.IOCondition.IN | GLib.IOCondition.HUP, lambda *_: application.quit() or False)

    app.connect("activate", activate)
    return app.run([])


if __name__ == "__main__":
    sys.exit(main())
