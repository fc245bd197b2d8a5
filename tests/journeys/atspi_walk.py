#!/usr/bin/python3
"""Reads the client's window over the AT-SPI bus as a screen reader does.

Run by tst_screen_reader against a client it started (--pid). Each step finds
the client among the bus's applications, walks its accessible tree depth first
(the order Orca reads in), acts only through the bus (AT-SPI actions) and exits
with 0 when every check holds, printing what it read; otherwise 1 with the
fault.

  sign-in  the sign-in page: "Forgot password?" and "Register here" are links
           and Tab stops; the eye ("Show password") is checkable (a check box
           or toggle button, or the checkable state), unchecked, and checked
           after its action.
  chat     the chats page: the entry of Bruno Silva's chat is pressed; the
           message list ("Messages") then reads History 1 to History 6 in that
           order, a day header before History 1 and another between History 3
           and History 4, and the stand-in's newer messages after them.
  register the registration page on its first step: nothing of the second
           step (its Back and "Sign Up!" buttons, "Platform Management", the
           platforms) reads as showing or visible.
  welcome  the guest landing page: Press on "Login" opens the sign-in page, Press
           on its back bar returns, Press on "Register" opens the registration.
  menu     the signed-in home: Press on each side-menu entry opens its page,
           Logout last, which ends on the guest landing page.
"""

import argparse
import re
import sys
import time

import pyatspi

TIMEOUT_S = 60
# The roles a day header (a static text) takes on the bus.
TEXT_ROLES = (pyatspi.ROLE_LABEL, getattr(pyatspi, "ROLE_STATIC", pyatspi.ROLE_LABEL), pyatspi.ROLE_TEXT)


class Fault(Exception):
    pass


def wait_for(what, probe, timeout=TIMEOUT_S):
    deadline = time.monotonic() + timeout
    while True:
        found = probe()
        if found:
            return found
        if time.monotonic() > deadline:
            raise Fault("never found: " + what)
        time.sleep(0.25)


def application(pid):
    def probe():
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.get_process_id() == pid:
                return app
        return None

    return wait_for("the client's application on the bus", probe)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def read(node, depth=0):
    """node and the showing nodes under it, depth first, as a screen reader meets them."""
    if node is None or depth > 80:
        return []
    found = [node]
    try:
        for index in range(node.childCount):
            child = node.getChildAtIndex(index)
            if child is not None and showing(child):
                found += read(child, depth + 1)
    except Exception:  # a node that went while it was read
        pass
    return found


def lines(node):
    """What a screen reader says of a message list, in order: a list item (a
    bubble) as one line with its name, any other named text as another."""
    said = []
    try:
        for index in range(node.childCount):
            child = node.getChildAtIndex(index)
            if child is None or not showing(child):
                continue
            if child.getRole() == pyatspi.ROLE_LIST_ITEM:
                said.append((child.getRole(), child.name or ""))
            elif child.getRole() in TEXT_ROLES and child.name:
                said.append((child.getRole(), child.name))
            else:
                said += lines(child)
    except Exception:  # a node that went while it was read
        pass
    return said


def everything(node, depth=0):
    """node and every node under it, shown or not."""
    if node is None or depth > 80:
        return []
    found = [node]
    try:
        for index in range(node.childCount):
            found += everything(node.getChildAtIndex(index), depth + 1)
    except Exception:  # a node that went while it was read
        pass
    return found


def fresh(app):
    app.clear_cache()
    return read(app)


def named(app, role, pattern):
    expression = re.compile(pattern)
    return [node for node in fresh(app) if node.getRole() == role and expression.search(node.name or "")]


def act(node, preferred):
    """Does the first of the preferred actions the node offers, else its first."""
    action = node.queryAction()
    names = [action.getName(index) for index in range(action.nActions)]
    if not names:
        raise Fault("%s offers no action" % node.name)
    for name in preferred:
        if name in names:
            return action.doAction(names.index(name))
    return action.doAction(0)


def press(node):
    """Does the node's Press action, as voice control or a reader's "click" does."""
    action = node.queryAction()
    names = [action.getName(index) for index in range(action.nActions)]
    if "Press" not in names:
        raise Fault("%s (%s) offers %s, no Press" % (node.name, node.getRoleName(), names))
    action.doAction(names.index("Press"))


def offering_actions(app, pattern):
    expression = re.compile(pattern)
    found = []
    for node in fresh(app):
        if not expression.search(node.name or ""):
            continue
        try:
            if node.queryAction().nActions > 0:
                found.append(node)
        except NotImplementedError:
            pass
    return found


def describe_tree(app):
    return ", ".join("%s:%s" % (node.getRoleName(), node.name) for node in fresh(app) if node.name)


def seen(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_SHOWING) or states.contains(pyatspi.STATE_VISIBLE)


def register(app):
    wait_for("the step one's Next", lambda: named(app, pyatspi.ROLE_PUSH_BUTTON, "^Next$"))
    step_two = ("Platform Management", "PS5", "PS2")
    found = []
    backs = 0
    for node in everything(app):
        if not seen(node):
            continue
        role, name = node.getRole(), node.name or ""
        if name in step_two or (role == pyatspi.ROLE_PUSH_BUTTON and name == "Sign Up!"):
            found.append("%s %s" % (node.getRoleName(), name))
        if role == pyatspi.ROLE_PUSH_BUTTON and name == "Back":
            backs += 1
    if backs != 1:
        found.append("%d buttons named Back (only the back bar's belongs to step one)" % backs)
    if found:
        raise Fault("the second step reads as shown: " + "; ".join(found))
    print("register: nothing of the second step reads as shown")


def welcome(app):
    login = wait_for("the Login button", lambda: named(app, pyatspi.ROLE_PUSH_BUTTON, "^Login$"))
    press(login[0])
    wait_for("the sign-in page after Press on Login", lambda: named(app, pyatspi.ROLE_LINK, r"^Forgot password\?$"), 20)
    back = wait_for("the back bar", lambda: named(app, pyatspi.ROLE_PUSH_BUTTON, "^Back$"))
    press(back[0])
    register = wait_for("the landing page after Press on Back",
                        lambda: named(app, pyatspi.ROLE_PUSH_BUTTON, "^Register$"), 20)
    press(register[0])
    wait_for("the registration page after Press on Register",
             lambda: named(app, pyatspi.ROLE_PUSH_BUTTON, "^Next$"), 20)
    print("welcome: Login, Back and Register moved by Press")


# Each side-menu entry and what its page shows once Press has opened it (the
# home: the card of a game the stand-in's ana has a match of).
MENU = (
    ("^Create Match!$", "^STEP 1 OF 3"),
    ("^Matches$", "^My Matches$"),
    ("^Chat\\b", "(?i)chat with Bruno Silva"),
    ("^Settings$", "^Your platforms$"),
    ("^Home$", "^Grand Theft Auto V$"),
    ("^Logout$", "^Register$"),
)


def menu(app):
    wait_for("the home", lambda: offering_actions(app, MENU[4][1]))
    for entry, shows in MENU:
        nodes = wait_for("the menu entry " + entry, lambda: offering_actions(app, entry))
        press(nodes[0])
        expression = re.compile(shows)
        wait_for("%s after Press on %s" % (shows, entry),
                 lambda: [node for node in fresh(app) if expression.search(node.name or "")], 20)
        print("menu: Press on", entry, "opened its page")


def sign_in(app):
    for text in ("Forgot password?", "Register here"):
        links = wait_for("the link " + text, lambda: named(app, pyatspi.ROLE_LINK, "^" + re.escape(text) + "$"))
        states = links[0].getState()
        if not states.contains(pyatspi.STATE_FOCUSABLE):
            raise Fault("the link %s is no Tab stop" % text)
        print("link:", text)
    buttons = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX)

    def eye():
        found = [node for node in fresh(app) if node.getRole() in buttons and node.name == "Show password"]
        return found[0] if found else None

    bars = [node.name or "" for node in everything(app) if node.getRole() == pyatspi.ROLE_SCROLL_BAR]
    if len(set(bars)) != len(bars):
        raise Fault("scroll bars that share a name: %s" % bars)
    print("scroll bars:", bars)
    button = wait_for("the eye", eye)
    states = button.getState()
    # Qt 6.4's bridge tells a checkable button by its role (a check box) and
    # sets no checkable state of its own.
    checkable_roles = (pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TOGGLE_BUTTON)
    if not states.contains(pyatspi.STATE_CHECKABLE) and button.getRole() not in checkable_roles:
        raise Fault("the eye is not checkable: %s, %s" % (button.getRoleName(), [str(s) for s in states.getStates()]))
    if states.contains(pyatspi.STATE_CHECKED):
        raise Fault("the eye is checked before it was pressed")
    act(button, ("Toggle", "toggle", "Press", "press"))
    wait_for("the eye checked", lambda: eye() and eye().getState().contains(pyatspi.STATE_CHECKED), 20)
    print("eye: checkable, checked after its action, role", button.getRoleName())


def chat(app):
    entry = wait_for("Bruno Silva's chat", lambda: named(app, pyatspi.ROLE_LIST_ITEM, "(?i)chat with Bruno Silva"))
    act(entry[0], ("Press", "press"))

    def messages():
        lists = named(app, pyatspi.ROLE_LIST, "^Messages$")
        if not lists:
            return None
        names = lines(lists[0])
        bubbles = [name for role, name in names if role == pyatspi.ROLE_LIST_ITEM]
        return names if any("Joined. See you there." in name for name in bubbles) else None

    names = wait_for("the conversation's messages", messages)
    sequence = []
    for role, name in names:
        if role == pyatspi.ROLE_LIST_ITEM:
            number = re.search(r": History (\d+),", name)
            sequence.append(int(number.group(1)) if number else name)
        elif name and role in TEXT_ROLES:
            sequence.append("[%s]" % name)
    print("read:", " | ".join(str(item) for item in sequence))
    numbers = [item for item in sequence if isinstance(item, int)]
    if numbers != [1, 2, 3, 4, 5, 6]:
        raise Fault("the seeded messages read as %s" % numbers)
    first, fourth, last = sequence.index(1), sequence.index(4), len(sequence) - 1
    if first == 0 or not str(sequence[first - 1]).startswith("["):
        raise Fault("History 1 comes without its day's header before it")
    if not any(str(item).startswith("[") for item in sequence[sequence.index(3) + 1:fourth]):
        raise Fault("no day header between History 3 and History 4")
    if isinstance(sequence[last], int) or "Joined. See you there." not in str(sequence[last]):
        raise Fault("the newest message is not read last")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("step", choices=("sign-in", "chat", "register", "welcome", "menu"))
    parser.add_argument("--pid", type=int, required=True)
    arguments = parser.parse_args()
    try:
        app = application(arguments.pid)
        print("application:", app.name)
        {"sign-in": sign_in, "chat": chat, "register": register, "welcome": welcome, "menu": menu}[arguments.step](app)
    except Fault as fault:
        print("FAULT:", fault, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
