#!/usr/bin/python3
"""Finds a widget of a running Qt application through the accessibility bus, for scripts that
click and type into real windows with xdotool.

  e2e-widget.py APP ROLE NAME [--timeout S] [--enabled] [--prefix] [--origin X,Y]
      waits until APP shows a widget of that role and name, prints its centre "X Y" in screen
      coordinates; --enabled waits until it also takes input, --prefix matches names that start
      with NAME; --origin X,Y waits until its top left corner is there (a window just moved).
  e2e-widget.py APP ROLE NAME --gone [--timeout S]
      waits until no such widget is shown.
  e2e-widget.py APP --tree
      prints the roles and names of what APP shows, for a failure report.

Roles are AT-SPI role names: "push button", "check box", "list item", "dialog", "label", ...
Exit status 0 when found (or gone), 1 on timeout with what was looked for on standard error.
"""
import argparse
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def _showing(accessible):
    states = accessible.get_state_set()
    return states.contains(Atspi.StateType.SHOWING) and states.contains(Atspi.StateType.VISIBLE)


def _matches(accessible, role, name, prefix):
    try:
        if accessible.get_role_name() != role:
            return False
        text = accessible.get_name() or ""
        return text.startswith(name) if prefix else text == name
    except GLib.Error:
        return False


def _walk_with_depth(accessible, depth=0):
    # The windows of these applications are a few levels deep; the bound keeps a broken tree finite.
    if depth > 40:
        return
    yield accessible, depth
    try:
        count = accessible.get_child_count()
    except GLib.Error:
        return
    for index in range(count):
        try:
            child = accessible.get_child_at_index(index)
        except GLib.Error:
            continue
        if child is not None:
            yield from _walk_with_depth(child, depth + 1)


def _walk(accessible):
    return (found for found, _ in _walk_with_depth(accessible))


def _application(app_name):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and app.get_name() == app_name:
            # Names and states change while the script waits: always ask the application itself.
            app.set_cache_mask(Atspi.Cache.NONE)
            app.clear_cache()
            return app
    return None


def _find(app_name, role, name, prefix, enabled):
    app = _application(app_name)
    if app is None:
        return None
    for accessible in _walk(app):
        try:
            if not _matches(accessible, role, name, prefix) or not _showing(accessible):
                continue
            if enabled and not accessible.get_state_set().contains(Atspi.StateType.ENABLED):
                continue
            return accessible
        except GLib.Error:
            continue
    return None


def _print_tree(app_name):
    app = _application(app_name)
    if app is None:
        print(f"  {app_name} is not on the accessibility bus")
        return 1
    for accessible, depth in _walk_with_depth(app):
        try:
            if depth == 0 or _showing(accessible):
                print(f'  {"  " * depth}{accessible.get_role_name()} "{accessible.get_name() or ""}"')
        except GLib.Error:
            continue
    return 0


def _look(args):
    """(True, centre or None) once the wait is over, (False, None) while it goes on."""
    found = _find(args.app, args.role, args.name, args.prefix, args.enabled)
    if args.gone:
        return found is None, None
    if found is None:
        return False, None
    box = found.get_extents(Atspi.CoordType.SCREEN)
    placed = args.origin is None or (box.x, box.y) == args.origin
    if box.width <= 0 or box.height <= 0 or not placed:
        return False, None
    return True, (box.x + box.width // 2, box.y + box.height // 2)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("app")
    parser.add_argument("role", nargs="?", default="")
    parser.add_argument("name", nargs="?", default="")
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--enabled", action="store_true")
    parser.add_argument("--prefix", action="store_true")
    parser.add_argument("--gone", action="store_true")
    parser.add_argument("--tree", action="store_true")
    parser.add_argument("--origin", type=lambda text: tuple(int(n) for n in text.split(",")))
    args = parser.parse_args()
    if args.tree:
        return _print_tree(args.app)

    deadline = time.monotonic() + args.timeout
    while True:
        try:
            done, centre = _look(args)
        except GLib.Error:
            done = False  # the application is starting or going: ask again
        if done:
            if centre:
                print(*centre)
            return 0
        if time.monotonic() > deadline:
            what = "still shows" if args.gone else "shows no"
            print(f'e2e-widget: after {args.timeout:.0f} s {args.app} {what} {args.role} "{args.name}"',
                  file=sys.stderr)
            return 1
        time.sleep(0.3)


if __name__ == "__main__":
    sys.exit(main())
