#!/usr/bin/python3
# A real GTK 3 window for desktop tests: a one-line field ("line", Gtk.Entry) and a multi-line
# field ("notes", Gtk.TextView), both holding emoji and characters outside the Basic Multilingual
# Plane.
#
# Driven over stdin/stdout exactly like qt_target (one JSON object per line); offsets on this
# channel are UTF-16 code units like the Qt target's, converted here from GTK's code points, so
# that one test speaks to both windows the same way.
import json
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11, GLib, Gtk  # noqa: E402,F401

LINE_TEXT = "Hi \U0001F600 there selected-word end"
NOTES_TEXT = "first line\nsecond \U0001D11E line with target text"


def utf16_length(text):
    return len(text.encode("utf-16-le")) // 2


def to_points(text, units):
    """A UTF-16 offset into text as a code-point offset (None when it splits a pair)."""
    count = 0
    for index, char in enumerate(text):
        if count == units:
            return index
        count += 2 if ord(char) > 0xFFFF else 1
        if count > units:
            return None
    return len(text) if count == units else None


def to_units(text, points):
    return utf16_length(text[:points])


class Target:
    def __init__(self):
        self.keys = []
        self.window = Gtk.Window(title="GTK Target")
        self.window.set_wmclass("tovrik-gtk-target", "Tovrik-gtk-target")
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
        self.window.connect("key-press-event", self.on_key)
        self.window.connect("destroy", Gtk.main_quit)

    def on_key(self, _widget, event):
        name = Gdk.keyval_name(event.keyval) or "?"
        mods = ""
        if event.state & Gdk.ModifierType.CONTROL_MASK:
            mods += "Ctrl+"
        if event.state & Gdk.ModifierType.SHIFT_MASK:
            mods += "Shift+"
        self.keys.append(mods + (name.upper() if len(name) == 1 else name))
        return False

    def field(self, name):
        return {"line": self.line, "notes": self.notes}.get(name)

    def text_of(self, name):
        if name == "line":
            return self.line.get_text()
        buf = self.notes.get_buffer()
        return buf.get_text(buf.get_start_iter(), buf.get_end_iter(), True)

    def run(self, command):
        cmd = command.get("cmd")
        if cmd == "keys":
            return {"ok": True, "keys": self.keys}
        name = command.get("field")
        if self.field(name) is None:
            return {"ok": False, "error": "unknown field"}
        if cmd == "set":
            if name == "line":
                self.line.set_text(command["text"])
            else:
                self.notes.get_buffer().set_text(command["text"])
            return {"ok": True}
        if cmd == "select":
            text = self.text_of(name)
            start = to_points(text, command["start"])
            end = to_points(text, command["start"] + command["length"])
            if start is None or end is None:
                return {"ok": False, "error": "offset inside a character"}
            if name == "line":
                self.line.select_region(start, end)
            else:
                buf = self.notes.get_buffer()
                buf.select_range(buf.get_iter_at_offset(start), buf.get_iter_at_offset(end))
            return {"ok": True}
        if cmd == "focus":
            self.window.present()
            self.field(name).grab_focus()
            return {"ok": True}
        if cmd == "get":
            text = self.text_of(name)
            if name == "line":
                bounds = self.line.get_selection_bounds()
                cursor = self.line.get_position()
                start, end = bounds if bounds else (cursor, cursor)
            else:
                buf = self.notes.get_buffer()
                bounds = buf.get_selection_bounds()
                cursor = buf.get_iter_at_mark(buf.get_insert()).get_offset()
                start, end = (bounds[0].get_offset(), bounds[1].get_offset()) if bounds else (cursor, cursor)
            return {"ok": True, "text": text, "start": to_units(text, start),
                    "length": to_units(text, end) - to_units(text, start),
                    "cursor": to_units(text, cursor), "focused": self.field(name).has_focus()}
        return {"ok": False, "error": "unknown command"}


def reply(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()


def main():
    target = Target()
    pending = b""

    def on_input(fd, _condition):
        nonlocal pending
        data = os.read(fd, 4096)
        if not data:
            Gtk.main_quit()  # the test went away
            return False
        pending += data
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            command = json.loads(line.decode("utf-8"))
            if command.get("cmd") == "quit":
                Gtk.main_quit()
                return False
            reply(target.run(command))
        return True

    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, on_input)
    target.window.show_all()
    target.line.grab_focus()
    window = target.window.get_window()
    reply({"ready": True, "window": window.get_xid(), "pid": os.getpid()})
    Gtk.main()


if __name__ == "__main__":
    main()
