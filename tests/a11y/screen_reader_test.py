#!/usr/bin/python3
"""tillora as a screen reader meets it.

Runs inside `dbus-run-session --`, on an X server of its own (Xvfb, its display number
chosen by the server so that runs side by side never meet). Starts the test backend once, then
starts the program itself N times, each time with a fresh home folder, and each time:
  * finds the sign-in screen's "Username" and "Password" fields, its "Sign in"
    button and the password's "Show password" button in the AT-SPI tree, each with
    an on-screen position inside the window;
  * signs in through them (clicks at the fields' positions, types, presses the
    button through its accessibility action) as a user of the test backend;
  * finds the home shell's tabs by name.
On the last but one start the user's sign-in asks for a second-step code: the code
field appears in the tree with its position, the first step's fields leave it, and
the code typed there signs in.
With --shots, the screens met on the last two starts are saved there as pictures.
The screen reader attaches at different moments: before the program starts, while it
starts, and after its window has shown. On the last start it also rings up a cash
sale of Rs 523.00 paid with Rs 600 and reads "Change to give: ₹77.00" from the tree,
on the pay sheet and on the sale-complete screen.

Every wait is for something to appear (a line of output, a node in the tree), each
bounded by a generous limit that only a broken program reaches.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

LIMIT = 120  # seconds; only a broken program waits this long for one step
# A till user of the test backend, and an owner whose sign-in asks for a second-step code.
TILL_USER = {"name": "ravi", "password": "ravi@123", "tabs": ["Till", "Bills", "Me"]}
CODE_USER = {"name": "meena", "password": "meena@123", "code": "246810",
             "tabs": ["Today", "Insights", "Till", "Bills", "Stock", "Me"]}
# Nescafe Classic Coffee 100g (325), Tata Tea Gold 250g (140), Amul Butter 100g (58): 523.
CODES = ["8901058000290", "8901058851403", "8901262150040"]
ATTACH = ["before start", "during start", "after the window shows"]


class Failure(Exception):
    pass


T0 = [time.monotonic()]


def log(*args):
    print(*args, flush=True)


def phase(what):
    if os.environ.get("TILLORA_A11Y_TRACE"):
        log("  %6.2f %s" % (time.monotonic() - T0[0], what))


# ---- the screen reader switch on the session bus ------------------------------------

def set_screen_reader(on):
    """What a screen reader does when it starts or stops: flips the AT-SPI status."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    for prop in ("IsEnabled", "ScreenReaderEnabled"):
        bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.a11y.Status", prop, GLib.Variant("b", on))),
                      None, Gio.DBusCallFlags.NONE, -1, None)


def bus_pid(name):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    try:
        reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)),
                              GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, -1, None)
        return reply.unpack()[0]
    except GLib.Error:
        return None


# ---- the tree ----------------------------------------------------------------------

def wait_for(what, probe, limit=LIMIT):
    """Polls `probe` until it gives something; the limit only catches a broken program."""
    end = time.monotonic() + limit
    while True:
        try:
            found = probe()
        except GLib.Error:
            found = None  # the tree changed under the walk; look again
        # Lets libatspi handle the signals that have arrived (tree and registry changes).
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)
        if found:
            return found
        if time.monotonic() > end:
            raise Failure("never appeared: " + what)
        time.sleep(0.05)


def app_of(pid):
    desktop = Atspi.get_desktop(0)
    # The desktop's list of programs is a cache kept up to date by the registry's
    # signals; read it afresh so a program that has just registered is not missed.
    desktop.clear_cache()
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except GLib.Error:
            continue
    return None


def showing(node):
    states = node.get_state_set()
    return states.contains(Atspi.StateType.SHOWING) and states.contains(Atspi.StateType.VISIBLE)


def walk(node, depth=0):
    """Every showing node below `node` (hidden subtrees skipped)."""
    if node is None or depth > 80:
        return
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None and showing(child):
            yield from walk(child, depth + 1)


def find(app, name, roles=None):
    for node in walk(app):
        if node.get_name() == name and (roles is None or node.get_role() in roles):
            return node
    return None


def extents(node):
    r = node.get_extents(Atspi.CoordType.SCREEN)
    return r.x, r.y, r.width, r.height


WINDOW = {}  # the program's top-level X window of the current start: its rectangle on screen


def x_window_rect(window):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True,
                         check=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def placed(app, node, what):
    """The node's position on screen: non-empty and inside the program's window."""
    x, y, w, h = extents(node)
    win = WINDOW.get("rect")
    if w <= 0 or h <= 0 or win is None:
        raise Failure("%s has no on-screen position (%d,%d %dx%d)" % (what, x, y, w, h))
    wx, wy, ww, wh = win
    if x < wx or y < wy or x + w > wx + ww or y + h > wy + wh:
        raise Failure("%s at (%d,%d %dx%d) lies outside the window (%d,%d %dx%d)" % (what, x, y, w, h, wx, wy, ww, wh))
    return x, y, w, h


def press(node, what):
    """The button's press action, as a screen reader user triggers it."""
    for i in range(node.get_n_actions()):
        if node.get_action_name(i).lower() == "press":
            node.do_action(i)
            return
    raise Failure("%s has no press action" % what)


def describe(app):
    """The showing part of the tree, for the failure report."""
    lines = []

    def visit(node, depth):
        x, y, w, h = extents(node)
        lines.append("%s%s %r (%d,%d %dx%d)" % ("  " * depth, node.get_role_name(), node.get_name(), x, y, w, h))
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is not None and showing(child) and depth < 40:
                visit(child, depth + 1)
    try:
        visit(app, 0)
    except GLib.Error as e:
        lines.append("(tree changed while read: %s)" % e)
    return "\n".join(lines)


SHOTS = {}  # "dir": where screen pictures go (none: no pictures)


def window_picture():
    return subprocess.run(["import", "-window", WINDOW["id"], "png:-"], capture_output=True, check=True).stdout


def shot(name):
    """The program's window as drawn, saved as <name>.png: taken once two pictures in a
    row agree, so a screen still being drawn is not kept."""
    if not SHOTS.get("dir"):
        return
    last = window_picture()
    for _ in range(40):
        now = window_picture()
        if now == last:
            break
        last = now
    with open(os.path.join(SHOTS["dir"], name + ".png"), "wb") as f:
        f.write(last)


def showing_names(app):
    return {(node.get_role(), node.get_name()) for node in walk(app)}


def open_tab(app, tab, roles):
    """Presses a home tab and waits until the screen under it has changed."""
    before = showing_names(app)
    press(wait_for('the home tab "%s"' % tab, lambda: find(app, tab, roles)), "the tab " + tab)
    wait_for('the "%s" tab\'s screen' % tab, lambda: showing_names(app) != before)


def click_and_type(app, node, what, text, enter=False):
    x, y, w, h = placed(app, node, what)
    xdotool("mousemove", str(x + w // 2), str(y + h // 2), "click", "1")
    xdotool("key", "--clearmodifiers", "ctrl+a", "BackSpace")
    xdotool("type", "--delay", "1", text)
    if enter:
        xdotool("key", "Return")


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


# ---- one start ---------------------------------------------------------------------

class Program:
    def __init__(self, path, home):
        env = dict(os.environ)
        env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"), QT_QPA_PLATFORM="xcb")
        env.pop("QT_ACCESSIBILITY", None)
        env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        self.err = None
        self.proc = subprocess.Popen([path], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=LIMIT)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.err is None:
            self.err = self.proc.stderr.read()
        return self.err


def focused_window():
    return subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip()


def window_shown(pid):
    # Only the top-level window: the view inside it carries the same title and program.
    out = subprocess.run(["xdotool", "search", "--maxdepth", "1", "--onlyvisible", "--pid", str(pid),
                          "--name", "^TALVEX Business$"],
                         capture_output=True, text=True).stdout.split()
    return out[0] if out else None


def start_keyring(home):
    """The credential store the program keeps its token in, unlocked, kept in `home`:
    a fresh home holds no token of an earlier start."""
    stop_keyring()
    subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input="pw",
                   env=dict(os.environ, HOME=home), capture_output=True, text=True, check=True)
    wait_for("the credential store on the bus", lambda: bus_pid("org.freedesktop.secrets"))


def stop_keyring():
    pid = bus_pid("org.freedesktop.secrets")
    if pid:
        os.kill(pid, signal.SIGTERM)
        wait_for("the credential store to leave the bus", lambda: bus_pid("org.freedesktop.secrets") is None)


def one_start(args, number, attach, sale, user=TILL_USER):
    T0[0] = time.monotonic()
    home = tempfile.mkdtemp(prefix="tillora-a11y-")
    start_keyring(home)
    set_screen_reader(attach == "before start")
    program = Program(args.program, home)
    pid = program.proc.pid
    app = None
    try:
        if attach == "during start":
            set_screen_reader(True)
        phase("started")
        window = wait_for("the program's window", lambda: window_shown(pid) if program.proc.poll() is None else "gone")
        if program.proc.poll() is not None:
            raise Failure("the program ended at start-up")
        if attach == "after the window shows":
            set_screen_reader(True)
        # The window gets the keyboard focus and hands it on to the view inside it.
        xdotool("windowfocus", window)
        wait_for("the keyboard focus in the program's view", lambda: focused_window() not in ("", window))
        WINDOW["rect"] = x_window_rect(window)
        WINDOW["id"] = window
        phase("window shown")
        app = wait_for("the program in the accessibility tree", lambda: app_of(pid))
        phase("in the tree")

        text_roles = (Atspi.Role.TEXT, Atspi.Role.ENTRY, Atspi.Role.PASSWORD_TEXT)
        user_field = wait_for('the "Username" field', lambda: find(app, "Username", text_roles))
        password = wait_for('the "Password" field', lambda: find(app, "Password", text_roles))
        sign_in = wait_for('the "Sign in" button', lambda: find(app, "Sign in", (Atspi.Role.PUSH_BUTTON,)))
        eye = wait_for('the "Show password" button', lambda: find(app, "Show password", (Atspi.Role.PUSH_BUTTON,)))
        for node, what in ((user_field, "Username"), (password, "Password"), (sign_in, "Sign in"),
                           (eye, "Show password")):
            placed(app, node, what)

        phase("sign-in found")
        if sale:
            shot("sign-in")
        click_and_type(app, user_field, "Username", user["name"])
        click_and_type(app, password, "Password", user["password"])
        press(sign_in, "Sign in")
        phase("signed in")
        if "code" in user:
            code_step(app, user["code"])

        tab_roles = (Atspi.Role.PAGE_TAB, Atspi.Role.PUSH_BUTTON, Atspi.Role.RADIO_BUTTON)
        for tab in user["tabs"]:
            node = wait_for('the home tab "%s"' % tab, lambda: find(app, tab, tab_roles))
            placed(app, node, "the tab " + tab)
        phase("tabs found")
        if "code" in user and SHOTS.get("dir"):
            # The shell opens on its first tab; each press then changes the screen.
            shot("tab-" + user["tabs"][0].lower())
            for tab in user["tabs"][1:]:
                open_tab(app, tab, tab_roles)
                shot("tab-" + tab.lower())
        if sale:
            cash_sale(app)
    except Failure as e:
        seen = describe(app) if app is not None else "(the program is not in the tree)"
        raise Failure("start %d (screen reader %s): %s\nwhat the screen reader sees:\n%s\nthe program said:\n%s"
                      % (number, attach, e, seen, program.stop()))
    finally:
        phase("stopping")
        err = program.stop()
        phase("stopped")
        shutil.rmtree(home, ignore_errors=True)
    if "QML" in err and ("Error" in err or "TypeError" in err or "ReferenceError" in err):
        raise Failure("start %d: QML errors:\n%s" % (number, err))


def code_step(app, code):
    """The second step: the code field replaces the user name and password fields, in
    the tree as on screen, with its position."""
    text_roles = (Atspi.Role.TEXT, Atspi.Role.ENTRY)
    field = wait_for('the "Code" field', lambda: find(app, "Code", text_roles))
    placed(app, field, "the code field")
    shot("sign-in-code")
    for gone in ("Username", "Password", "Show password"):
        wait_for('"%s" to leave the tree' % gone, lambda: find(app, gone) is None)
    click_and_type(app, field, "the code field", code)
    press(wait_for('the "Verify" button', lambda: find(app, "Verify", (Atspi.Role.PUSH_BUTTON,))), "Verify")
    phase("code sent")


def cash_sale(app):
    text_roles = (Atspi.Role.TEXT, Atspi.Role.ENTRY)
    field = wait_for("the till's code field", lambda: find(app, "Scan, type a barcode or a name", text_roles))
    shot("till-empty")
    for code in CODES:
        click_and_type(app, field, "the till's code field", code, enter=True)
    phase("codes typed")
    wait_for("the total ₹523.00", lambda: find(app, "₹523.00"))
    shot("till-lines")
    pay = wait_for('the "Pay" button', lambda: find(app, "Pay", (Atspi.Role.PUSH_BUTTON,)))
    press(pay, "Pay")
    phase("pay pressed")
    received = wait_for('the "Cash received (optional)" field',
                        lambda: find(app, "Cash received (optional)", text_roles))
    click_and_type(app, received, "Cash received", "600")
    phase("cash typed")
    change = wait_for('"Change to give: ₹77.00" on the pay sheet', lambda: find(app, "Change to give: ₹77.00"))
    placed(app, change, "the change line of the pay sheet")
    shot("pay-cash")
    if SHOTS.get("dir"):
        chip_roles = (Atspi.Role.PUSH_BUTTON, Atspi.Role.CHECK_BOX, Atspi.Role.RADIO_BUTTON, Atspi.Role.TOGGLE_BUTTON)
        for mode, shown in (("UPI", None), ("Split", "Card"), ("Cash", "Cash received (optional)")):
            before = showing_names(app)
            press(wait_for('the "%s" chip' % mode, lambda: find(app, mode, chip_roles)), mode)
            wait_for("the pay sheet in %s" % mode,
                     lambda: find(app, shown, text_roles) if shown else showing_names(app) != before)
            if mode != "Cash":
                shot("pay-" + mode.lower())
        wait_for('"Change to give: ₹77.00" back on the pay sheet', lambda: find(app, "Change to give: ₹77.00"))
    complete = wait_for('the "Complete sale" button',
                        lambda: find_prefix(app, "Complete sale", (Atspi.Role.PUSH_BUTTON,)))
    phase("change read")
    press(complete, "Complete sale")
    wait_for('"Sale complete"', lambda: find(app, "Sale complete"))
    change = wait_for('"Change to give: ₹77.00" on the sale-complete screen',
                      lambda: find(app, "Change to give: ₹77.00"))
    placed(app, change, "the change line of the sale-complete screen")
    shot("sale-complete")


def find_prefix(app, prefix, roles):
    for node in walk(app):
        if node.get_name().startswith(prefix) and node.get_role() in roles:
            return node
    return None


def start_x_server():
    """Xvfb on a display number it picks itself; gives the process and sets DISPLAY.
    -noreset: between two starts the server has no client, and a server that starts over
    then refuses the next start's connection for a moment."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x900x24", "-nolisten", "tcp",
                               "-noreset"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise Failure("Xvfb did not start")
        number += chunk
    os.close(read_end)
    os.environ["DISPLAY"] = ":" + number.decode().strip()
    return server


def private_runtime_dir():
    """A runtime folder of this run's own, for this session and the services it starts.
    Without one, the accessibility bus launcher puts its socket in ~/.cache under a name
    made from the display number alone, and another session on this machine that ends
    removes it: the program then finds no accessibility bus to register with."""
    runtime = tempfile.mkdtemp(prefix="tillora-a11y-run-")
    os.environ["XDG_RUNTIME_DIR"] = runtime
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "UpdateActivationEnvironment", GLib.Variant("(a{ss})", ({"XDG_RUNTIME_DIR": runtime},)),
                  None, Gio.DBusCallFlags.NONE, -1, None)
    return runtime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--backend", required=True)
    parser.add_argument("--port", required=True)
    parser.add_argument("--starts", type=int, default=20)
    parser.add_argument("--shots", help="a folder for pictures of the screens met on the last starts")
    args = parser.parse_args()
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
        SHOTS["dir"] = args.shots

    runtime = private_runtime_dir()
    x_server = start_x_server()
    backend = subprocess.Popen([args.backend, "--port", args.port], stdout=subprocess.PIPE, text=True)
    started = time.monotonic()
    try:
        line = backend.stdout.readline()
        if not line.startswith("base URL:"):
            raise Failure("the test backend did not start: " + line)
        for n in range(args.starts):
            attach = ATTACH[n % len(ATTACH)]
            t = time.monotonic()
            one_start(args, n + 1, attach, sale=(n == args.starts - 1),
                      user=CODE_USER if n == args.starts - 2 else TILL_USER)
            log("start %2d (screen reader %s): ok in %.1f s" % (n + 1, attach, time.monotonic() - t))
    except Failure as e:
        log("FAIL:", e)
        return 1
    finally:
        backend.terminate()
        backend.wait()
        stop_keyring()
        x_server.terminate()
        x_server.wait()
        shutil.rmtree(runtime, ignore_errors=True)
    log("%d starts in %.1f s" % (args.starts, time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
