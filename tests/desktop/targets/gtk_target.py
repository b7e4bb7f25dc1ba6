#!/usr/bin/python3
# A real GTK 3 window for desktop tests: a one-line field ("line", Gtk.Entry) and a multi-line
# field ("notes", Gtk.TextView), both holding emoji and characters outside the Basic Multilingual
# Plane.
#
# Driven over stdin/stdout exactly like qt_target (target_channel.py).
import os

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import GLib  # noqa: E402

# Names the window's class (WM_CLASS "tovrik-gtk-target", "Tovrik-gtk-target"); GDK reads it when
# it starts, on the import below.
GLib.set_prgname("tovrik-gtk-target")
from gi.repository import Gdk, GdkX11, Gtk  # noqa: E402,F401

from target_channel import LINE_TEXT, NOTES_TEXT, FieldCommands, key_name, reply, serve  # noqa: E402


class Target(FieldCommands):
    def __init__(self):
        self.keys = []
        self.window = Gtk.Window(title="GTK Target")
        self.window.move(560, 40)
        self.window.set_default_size(420, 200)
        box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=6)
        self.window.add(box)
        self.line = Gtk.Entry()
        self.line.set_text(LINE_TEXT)
        self.line.get_accessible().set_name("GtkLineField")
        box.pack_start(self.line, False, False, 0)
        self.notes = Gtk.TextView()
        self.notes.get_buffer().set_text(NOTES_TEXT)
        self.notes.get_accessible().set_name("GtkNotesField")
        box.pack_start(self.notes, True, True, 0)
        self.watch_changes()
        self.window.connect("key-press-event", self.on_key)
        self.window.connect("destroy", Gtk.main_quit)

    def on_key(self, _widget, event):
        self.keys.append(key_name(event.keyval, event.state))
        return False

    def has_focus(self, name):
        return self.field(name).has_focus()


def main():
    target = Target()
    serve(target, Gtk.main_quit)
    target.window.show_all()
    target.line.grab_focus()
    window = target.window.get_window()
    reply({"ready": True, "window": window.get_xid(), "pid": os.getpid()})
    Gtk.main()


if __name__ == "__main__":
    main()
