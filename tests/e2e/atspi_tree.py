#!/usr/bin/python3
"""Prints what a screen reader is told of a running program's windows, one line for each
accessible object: its depth, role, name (line breaks shown as " / "), states and description,
separated by "|". Usage: atspi_tree.py APPLICATION-NAME; exits 1 when no such application is on the bus."""
import sys
import time

import pyatspi


def application(name):
    for _ in range(100):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.1)
    return None


def show(accessible, depth):
    states = ",".join(sorted(pyatspi.stateToString(s) for s in accessible.getState().getStates()))
    name = (accessible.name or "").replace("\n", " / ")
    description = (accessible.description or "").replace("\n", " / ")
    print(f"{depth}|{accessible.getRoleName()}|{name}|{states}|{description}")
    for child in accessible:
        if child is not None:
            show(child, depth + 1)


app = application(sys.argv[1])
if app is None:
    sys.exit(1)
show(app, 0)
