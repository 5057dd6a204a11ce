#!/usr/bin/python3
"""key_to.py WINDOW KEY...: presses the keys (xdotool's names: Return, Escape, ctrl+a) on the
keyboard, as a person would, but only while WINDOW has the keyboard focus.

The X server is grabbed from the check of the focus to the last key: no other program, the
window manager included, can move the focus in between, so each key reaches WINDOW and no
other window. Ends with status 1, having pressed nothing, when WINDOW does not have the focus.
"""
import sys

from Xlib import X, XK, display
from Xlib.ext import xtest

MODIFIERS = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L", "super": "Super_L"}


def keycodes(connection, combination):
    """The keycodes of a combination such as ctrl+a, modifiers first."""
    codes = []
    for name in combination.split("+"):
        symbol = XK.string_to_keysym(MODIFIERS.get(name, name))
        code = connection.keysym_to_keycode(symbol) if symbol else 0
        if not code:
            sys.exit(f"key_to.py: no key for '{name}'")
        codes.append(code)
    return codes


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: key_to.py WINDOW KEY...")
    window = int(sys.argv[1], 0)
    connection = display.Display()
    presses = [keycodes(connection, key) for key in sys.argv[2:]]
    connection.grab_server()
    try:
        if connection.get_input_focus().focus.id != window:
            return 1
        for codes in presses:
            for code in codes:
                xtest.fake_input(connection, X.KeyPress, code)
            for code in reversed(codes):
                xtest.fake_input(connection, X.KeyRelease, code)
        connection.sync()
    finally:
        connection.ungrab_server()
        connection.sync()
    return 0


if __name__ == "__main__":
    sys.exit(main())
