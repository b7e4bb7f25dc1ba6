# What the GTK 3 and GTK 4 target windows share: the command channel over stdin/stdout (one JSON
# object per line, like qt_target's) and its offsets in UTF-16 code units, converted from GTK's code
# points, so that one test speaks to every window the same way. Both GTK versions offer the same
# calls for what is used here (Gtk.Entry, Gtk.TextBuffer).
import json
import os
import sys
import time

from gi.repository import GLib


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


def reply(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()


# What both windows' fields hold at the start: emoji and characters outside the Basic Multilingual
# Plane.
LINE_TEXT = "Hi \U0001F600 there selected-word end"
NOTES_TEXT = "first line\nsecond \U0001D11E line with target text"


def key_name(keyval, state):
    """A key press as the channel reports it ("Ctrl+Shift+A", "Return")."""
    from gi.repository import Gdk  # the window has chosen its GTK version by now

    name = Gdk.keyval_name(keyval) or "?"
    mods = ""
    if state & Gdk.ModifierType.CONTROL_MASK:
        mods += "Ctrl+"
    if state & Gdk.ModifierType.SHIFT_MASK:
        mods += "Shift+"
    return mods + (name.upper() if len(name) == 1 else name)


class FieldCommands:
    """The channel's commands over a window's `line` (Gtk.Entry) and `notes` (Gtk.TextView); the
    window gives `keys`, `window`, `line`, `notes` and `has_focus(name)`."""

    def field(self, name):
        return {"line": self.line, "notes": self.notes}.get(name)

    def watch_changes(self):
        """Notes when each field's text last changed (CLOCK_MONOTONIC), so that a reader learns when
        a text landed without looking at the field over and over."""
        self.changed_at = {"line": 0.0, "notes": 0.0}

        def noter(name):
            def note(*_args):
                self.changed_at[name] = time.clock_gettime(time.CLOCK_MONOTONIC)
            return note

        self.line.connect("changed", noter("line"))
        self.notes.get_buffer().connect("changed", noter("notes"))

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
                # (start, end) when something is selected (GTK 4 puts a flag before them); empty
                # otherwise.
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
                    "cursor": to_units(text, cursor), "focused": self.has_focus(name),
                    "changedAt": getattr(self, "changed_at", {}).get(name, 0.0)}
        return {"ok": False, "error": "unknown command"}


def serve(target, quit):
    """Answers the test's commands until it sends "quit" or goes away; then calls `quit`."""
    pending = b""

    def on_input(fd, _condition):
        nonlocal pending
        data = os.read(fd, 4096)
        if not data:
            quit()  # the test went away
            return False
        pending += data
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            command = json.loads(line.decode("utf-8"))
            if command.get("cmd") == "quit":
                quit()
                return False
            reply(target.run(command))
        return True

    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, on_input)
