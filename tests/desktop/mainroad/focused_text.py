#!/usr/bin/python3
# Prints the text of the focused element of the application with the given process id (with
# "selection" after it: only its selected text), through AT-SPI, independently of the program
# under test.
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def focused(node, depth=0):
    if depth > 40:
        return None
    if node.get_state_set().contains(Atspi.StateType.FOCUSED) and node.get_text_iface():
        return node
    for index in range(min(node.get_child_count(), 500)):
        child = node.get_child_at_index(index)
        found = child and focused(child, depth + 1)
        if found:
            return found
    return None


def main():
    pid = int(sys.argv[1])
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is None or application.get_process_id() != pid:
            continue
        for window_index in range(application.get_child_count()):
            window = application.get_child_at_index(window_index)
            if window is None or not window.get_state_set().contains(Atspi.StateType.ACTIVE):
                continue
            element = focused(window)
            if element:
                text = element.get_text_iface()
                if sys.argv[2:] == ["selection"]:
                    if text.get_n_selections() > 0:
                        span = text.get_selection(0)
                        print(text.get_text(span.start_offset, span.end_offset))
                    return
                print(text.get_text(0, text.get_character_count()))
                return


main()
