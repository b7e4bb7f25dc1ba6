#!/usr/bin/python3
# A real GTK 4 window for desktop tests: a one-line field ("line", Gtk.Entry) and a multi-line
# field ("notes", Gtk.TextView). Driven over stdin/stdout exactly like gtk_target.py
# (target_channel.py).
import os

import gi

gi.require_version("Gtk", "4.0")
gi.require_version("Gdk", "4.0")
gi.require_version("GdkX11", "4.0")
from gi.repository import GLib  # noqa: E402

GLib.set_prgname("tovrik-gtk4-target")
from gi.repository import Gdk, GdkX11, Gtk  # noqa: E402,F401

from target_channel import LINE_TEXT, NOTES_TEXT, FieldCommands, key_name, reply, serve  # noqa: E402


class Target(FieldCommands):
    def __init__(self, loop):
        self.loop = loop
        self.keys = []
        self.window = Gtk.Window(title="GTK4 Target")
        self.window.set_default_size(420, 200)
        box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=6)
        self.window.set_child(box)
        self.line = Gtk.Entry()
        self.line.set_text(LINE_TEXT)
        box.append(self.line)
        self.notes = Gtk.TextView()
        self.notes.set_vexpand(True)
        self.notes.get_buffer().set_text(NOTES_TEXT)
        box.append(self.notes)
        self.watch_changes()
        keys = Gtk.EventControllerKey()
        keys.set_propagation_phase(Gtk.PropagationPhase.CAPTURE)
        keys.connect("key-pressed", self.on_key)
        self.window.add_controller(keys)
        self.window.connect("close-request", lambda _w: loop.quit() or False)

    def on_key(self, _controller, keyval, _keycode, state):
        self.keys.append(key_name(keyval, state))
        return False

    def has_focus(self, name):
        focus = self.window.get_focus()
        widget = self.field(name)
        while focus is not None:
            if focus == widget:
                return True
            focus = focus.get_parent()
        return False


def main():
    loop = GLib.MainLoop()
    target = Target(loop)
    serve(target, loop.quit)
    target.window.present()
    target.line.grab_focus()

    def announce():
        surface = target.window.get_surface()
        if surface is None or not target.window.get_mapped():
            return True
        reply({"ready": True, "window": surface.get_xid(), "pid": os.getpid()})
        return False

    GLib.timeout_add(20, announce)
    loop.run()


if __name__ == "__main__":
    main()
