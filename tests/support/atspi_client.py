#!/usr/bin/python3
# Reads a running program through AT-SPI for the end-to-end tests, as a screen reader
# would: one JSON request per line on standard input, one JSON answer per line on
# standard output. Run with Debian's /usr/bin/python3 (pyatspi is a Debian package),
# inside the D-Bus session whose AT-SPI bus the program talks to.
#
# Requests (every field but "op" optional):
#   {"op": "find", "app": "Tamlo", "role": "push button", "name": "Open Dashboard",
#    "nameContains": "...", "description": "...", "showing": true, "focused": true,
#    "window": "Tamlo popover", "limit": 50}   (window: the name of the window it is in)
#       -> {"ok": true, "nodes": [node, ...]}   (depth-first, reading order)
#   {"op": "action", <query as for find>, "index": 0, "action": "Press"}
#       -> {"ok": true} or {"ok": false, "error": "..."}
#   {"op": "dump", "app": "Tamlo"} -> {"ok": true, "text": "..."}
#   {"op": "apps"} -> {"ok": true, "apps": ["Tamlo", ...]}
#   {"op": "events", "app": "Tamlo", "seconds": 10}
#       -> {"ok": true, "count": n, "types": {"object:property-change:accessible-name": n, ...}}
#       (the events the program sent in that time, as a screen reader receives them)
# A request's "id", when given, comes back in its answer.
# A node: {"role", "name", "description", "value" (number or null), "actions",
#          "showing", "selected", "checked", "expanded", "focused",
#          "path" (child indexes from the application)}.
import json
import sys

import pyatspi

# A program that is busy must not hang the test: calls give up after 5 s.
pyatspi.setTimeout(5000, 15000)


def registered():
    """The applications the registry lists, and what went wrong reading them."""
    desktop = pyatspi.Registry.getDesktop(0)
    # A registry that does not answer reads as no children at all: say so instead.
    count = desktop.childCount
    if count < 0:
        raise RuntimeError("the AT-SPI registry does not answer")
    apps = []
    problems = []
    for i in range(count):
        try:
            app = desktop.getChildAtIndex(i)
            if app is not None:
                apps.append((app, app.name))
        except Exception as error:
            problems.append("child %d: %s" % (i, error))
    return apps, problems


def applications(name):
    apps, _ = registered()
    return [app for app, app_name in apps if name is None or app_name == name]


def missing(name):
    """Why no application of that name was found, for a failure message."""
    apps, problems = registered()
    text = "no application named %r; the registry lists %r" % (name, [app_name for _, app_name in apps])
    if problems:
        text += " and could not read %s" % "; ".join(problems)
    return text


def value_of(node):
    try:
        return node.queryValue().currentValue
    except Exception:
        return None


def actions_of(node):
    try:
        action = node.queryAction()
        return [action.getName(i) for i in range(action.nActions)]
    except Exception:
        return []


def describe(node, path):
    try:
        states = node.getState()
        showing = states.contains(pyatspi.STATE_SHOWING)
        selected = states.contains(pyatspi.STATE_SELECTED)
        checked = states.contains(pyatspi.STATE_CHECKED)
        expanded = states.contains(pyatspi.STATE_EXPANDED)
        focused = states.contains(pyatspi.STATE_FOCUSED)
    except Exception:
        showing = selected = checked = expanded = focused = False
    return {
        "role": node.getRoleName(),
        "name": node.name or "",
        "description": node.description or "",
        "value": value_of(node),
        "actions": actions_of(node),
        "showing": showing,
        "selected": selected,
        "checked": checked,
        "expanded": expanded,
        "focused": focused,
        "path": path,
    }


def matches(node, query, info):
    if "role" in query and info["role"] != query["role"]:
        return False
    if "name" in query and info["name"] != query["name"]:
        return False
    if "nameContains" in query and query["nameContains"] not in info["name"]:
        return False
    if "description" in query and info["description"] != query["description"]:
        return False
    if "showing" in query and info["showing"] != query["showing"]:
        return False
    if "focused" in query and info["focused"] != query["focused"]:
        return False
    if "window" in query and info.get("window") != query["window"]:
        return False
    return True


def walk(node, path, visit, window=None):
    try:
        info = describe(node, path)
    except Exception as error:
        # The node went away while the tree was read (a list rebuilt): it and its
        # children are no longer there to be found. The application itself not
        # answering is no such case: that is the caller's to hear.
        if not path:
            raise RuntimeError("the application does not answer: %s" % error)
        return
    # The window a node is in: the application's child on its path.
    if len(path) == 1:
        window = info["name"]
    info["window"] = window
    visit(node, info)
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            walk(child, path + [i], visit, window)


def find(query):
    limit = query.get("limit", 200)
    found = []
    for app in applications(query.get("app")):
        def visit(node, info):
            if len(found) < limit and matches(node, query, info):
                found.append((node, info))
        walk(app, [], visit)
    return found


def dump(query):
    lines = []
    apps = applications(query.get("app"))
    if not apps:
        return missing(query.get("app"))
    for app in apps:
        def visit(node, info):
            depth = len(info["path"])
            value = "" if info["value"] is None else " value=%r" % info["value"]
            lines.append("%s%s name=%r desc=%r%s%s" % (
                "  " * depth, info["role"], info["name"], info["description"], value,
                "" if info["showing"] else " (hidden)"))
        walk(app, [], visit)
    return "\n".join(lines)


def count_events(request):
    from gi.repository import GLib

    app_name = request.get("app")
    types = {}
    sources = {}

    def listener(event):
        try:
            source = event.source.getApplication().name if event.source is not None else None
        except Exception:
            source = None
        if app_name is not None and source != app_name:
            return
        types[event.type] = types.get(event.type, 0) + 1
        try:
            what = "%s %s %r" % (event.type.split(":")[-1], event.source.getRoleName(), event.source.name[:40])
        except Exception:
            what = event.type
        sources[what] = sources.get(what, 0) + 1

    kinds = ["object", "window", "focus"]
    pyatspi.Registry.registerEventListener(listener, *kinds)
    GLib.timeout_add(int(request.get("seconds", 10) * 1000), lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(listener, *kinds)
    return {"ok": True, "count": sum(types.values()), "types": types, "sources": sources}


def handle(request):
    op = request.get("op")
    if op == "apps":
        return {"ok": True, "apps": [app.name for app in applications(None)]}
    if op == "find":
        return {"ok": True, "nodes": [info for _, info in find(request)]}
    if op == "dump":
        return {"ok": True, "text": dump(request)}
    if op == "events":
        return count_events(request)
    if op == "action":
        found = find(request)
        index = request.get("index", 0)
        if index >= len(found):
            return {"ok": False, "error": "no such node"}
        node, info = found[index]
        wanted = request.get("action")
        names = info["actions"]
        if not names:
            return {"ok": False, "error": "the node has no actions"}
        number = names.index(wanted) if wanted in names else (0 if wanted is None else -1)
        if number < 0:
            return {"ok": False, "error": "no action %r among %r" % (wanted, names)}
        return {"ok": bool(node.queryAction().doAction(number))}
    return {"ok": False, "error": "unknown op %r" % op}


def main():
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        request = None
        try:
            request = json.loads(line)
            answer = handle(request)
        except Exception as error:  # a vanished node, a timeout, bad input
            answer = {"ok": False, "error": "%s: %s" % (type(error).__name__, error)}
        # The caller matches answers to requests by their id, so the late answer of
        # a request it gave up on is never read as the answer of the next one.
        if isinstance(request, dict) and "id" in request:
            answer["id"] = request["id"]
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
