#!/usr/bin/python3
# A real GTK 4 window for desktop tests: a one-line field ("line", Gtk.Entry) and a multi-line
# field ("notes", Gtk.TextView). Driven over stdin/stdout exactly like gtk_target.py (one JSON
# object per line, offsets in UTF-16 code units).
import json
import os
import sys

import gi

gi.require_version("Gtk", "4.0")
gi.require_version("Gdk", "4.0")
gi.require_version("GdkX11", "4.0")
from gi.repository import GLib  # noqa: E402

GLib.set_prgname("tovrik-gtk4-target")
from gi.repository import Gdk, GdkX11, Gtk  # noqa: E402,F401

LINE_TEXT = "Hi \U0001F600 there selected-word end"
NOTES_TEXT = "first line\nsecond \U0001D11E line with target text"


def utf16_length(text):
    return len(text.encode("utf-16-le")) // 2


def to_points(text, units):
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
        keys = Gtk.EventControllerKey()
        keys.set_propagation_phase(Gtk.PropagationPhase.CAPTURE)
        keys.connect("key-pressed", self.on_key)
        self.window.add_controller(keys)
        self.window.connect("close-request", lambda _w: loop.quit() or False)

    def on_key(self, _controller, keyval, _keycode, state):
        name = Gdk.keyval_name(keyval) or "?"
        mods = ""
        if state & Gdk.ModifierType.CONTROL_MASK:
            mods += "Ctrl+"
        if state & Gdk.ModifierType.SHIFT_MASK:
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

    def has_focus(self, name):
        focus = self.window.get_focus()
        widget = self.field(name)
        while focus is not None:
            if focus == widget:
                return True
            focus = focus.get_parent()
        return False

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
                # (start, end) when something is selected; PyGObject hands an empty tuple otherwise.
                bounds = self.line.get_selection_bounds()
                cursor = self.line.get_position()
                start, end = (bounds[-2], bounds[-1]) if len(bounds) >= 2 else (cursor, cursor)
            else:
                buf = self.notes.get_buffer()
                bounds = buf.get_selection_bounds()
                cursor = buf.get_iter_at_mark(buf.get_insert()).get_offset()
                start, end = (bounds[0].get_offset(), bounds[1].get_offset()) if bounds else (cursor, cursor)
            return {"ok": True, "text": text, "start": to_units(text, start),
                    "length": to_units(text, end) - to_units(text, start),
                    "cursor": to_units(text, cursor), "focused": self.has_focus(name)}
        return {"ok": False, "error": "unknown command"}


def reply(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()


def main():
    loop = GLib.MainLoop()
    target = Target(loop)
    pending = b""

    def on_input(fd, _condition):
        nonlocal pending
        data = os.read(fd, 4096)
        if not data:
            loop.quit()  # the test went away
            return False
        pending += data
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            command = json.loads(line.decode("utf-8"))
            if command.get("cmd") == "quit":
                loop.quit()
                return False
            reply(target.run(command))
        return True

    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, on_input)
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
