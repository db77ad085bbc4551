#!/usr/bin/python3
"""What a screen reader on Linux gets from the client: merovantv under a private Xvfb, with a D-Bus
session and an AT-SPI bus of its own, against merovantv-demo, read with pyatspi as Orca reads it.

    /usr/bin/python3 atspi_check.py BIN_DIR

Checks that the home screen's producer rows and title-bar buttons are in the tree with their names and
roles, and that a key press (sent through the AT-SPI registry, which types it on the X server) moves the
focus to another named element. Every process it starts runs in a session of its own and is ended, with
its children, on the way out; every wait has a deadline, and the whole check ends within LIMIT_S.

Exit status: 0 passed, 1 failed, 77 a tool is missing (the test is then skipped).
"""

import importlib.util
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

LIMIT_S = 80
SKIP = 77
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
HOME_FAVOURITES = ["13", "11"]
HOME_ROWS = ["Produtora: Boreal Esportes", "Produtora: TV Aurora Notícias"]
HOME_BUTTONS = ["Pesquisar", "Configurar", "Ajuda"]

started = []  # Popen objects, each the leader of its own session


def say(text):
    print("atspi_check: " + text, flush=True)


def start(command, env, **options):
    process = subprocess.Popen(command, env=env, start_new_session=True, **options)
    started.append(process)
    return process


def stop_all():
    for process in reversed(started):
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
    deadline = time.monotonic() + 5
    for process in reversed(started):
        try:
            process.wait(max(0.1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            pass
        # Children of the session (the AT-SPI bus's own daemon and registry) go with it.
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    started.clear()


def wait_for(what, condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    raise RuntimeError("timed out waiting for " + what)


def read_line(stream, seconds, what):
    """One line from a child's pipe, within the deadline."""
    import selectors
    selector = selectors.DefaultSelector()
    selector.register(stream, selectors.EVENT_READ)
    if not selector.select(seconds):
        raise RuntimeError("timed out waiting for " + what)
    return stream.readline().decode().strip()


def start_xvfb(env):
    read_end, write_end = os.pipe()
    start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x900x24", "-nolisten", "tcp"],
          env, pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as stream:
        number = read_line(stream, 15, "Xvfb's display number")
    if not number.isdigit():
        raise RuntimeError("Xvfb did not start")
    return ":" + number


def start_session_bus(env):
    bus = start(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env,
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    address = read_line(bus.stdout, 15, "the D-Bus session address")
    if not address:
        raise RuntimeError("dbus-daemon did not start")
    return address


def start_demo(bin_dir, env, data):
    demo = start([os.path.join(bin_dir, "merovantv-demo"), "--host", "127.0.0.1", "--port", "0",
                  "--data", data], env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 60  # a first start generates the demo's media
    while time.monotonic() < deadline:
        line = read_line(demo.stdout, max(0.1, deadline - time.monotonic()), "merovantv-demo")
        found = re.search(r"listening on (http://\S+)", line)
        if found:
            return found.group(1)
        if demo.poll() is not None:
            break
    raise RuntimeError("merovantv-demo did not report its address")


def write_store(folder):
    """The client's store with the first-run wizard done and two favourite producers."""
    with open(os.path.join(folder, "kest_login.json"), "w") as store:
        json.dump({"nr_versao_assistente": "1.0", "listaProdutorasFavoritos": HOME_FAVOURITES}, store)


def find_application(pyatspi, name):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == name:
            return app
    return None


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for index in range(node.childCount):
        yield from walk(node.getChildAtIndex(index), depth + 1)


def showing(pyatspi, node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def elements(pyatspi, app):
    """(role name, name) of every showing element of the application."""
    found = []
    for node in walk(app):
        try:
            if showing(pyatspi, node):
                found.append((node.getRoleName(), node.name))
        except Exception:  # an element that went while being read
            continue
    return found


def focused(pyatspi, app):
    """The innermost showing element in the focused state (a window and its panes hold it too)."""
    found = None
    for node in walk(app):
        try:
            if node.getState().contains(pyatspi.STATE_FOCUSED) and showing(pyatspi, node):
                found = (node.getRoleName(), node.name)
        except Exception:
            continue
    return found


def check(bin_dir, scratch):
    env = dict(os.environ)
    for key in ("QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY"):
        env.pop(key, None)
    runtime = os.path.join(scratch, "runtime")
    os.makedirs(runtime, mode=0o700)
    env["XDG_RUNTIME_DIR"] = runtime
    env["HOME"] = scratch
    env["NO_AT_BRIDGE"] = "0"
    env["DISPLAY"] = start_xvfb(env)
    env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(env)
    # The AT-SPI bus and its registry (which also types the keys sent through it, with XTest).
    start([BUS_LAUNCHER, "--launch-immediately"], env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.environ.update({key: env[key] for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})
    import pyatspi

    address = start_demo(bin_dir, env, os.path.join(scratch, "demo"))
    store = os.path.join(scratch, "store")
    os.makedirs(store)
    write_store(store)
    client_env = dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    client = start([os.path.join(bin_dir, "merovantv"), "--backend", address + "/sistema/backend", "--site",
                    address, "--data-dir", store], client_env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)

    app = wait_for("merovantv on the AT-SPI bus", lambda: find_application(pyatspi, "merovantv"), 30)
    say("merovantv is on the AT-SPI bus")
    wanted = [("list item", row) for row in HOME_ROWS] + [("push button", b) for b in HOME_BUTTONS]

    def home_shown():
        present = elements(pyatspi, app)
        return present if all(element in present for element in wanted) else None

    try:
        present = wait_for("the home screen's rows and buttons", home_shown, 30)
    except RuntimeError:
        say("the tree holds: %s" % elements(pyatspi, app))
        raise
    for element in wanted:
        say("found %s \"%s\"" % element)
    unnamed = [role for role, name in present
               if role in ("push button", "list item", "check box", "link", "text") and not name]
    if unnamed:
        raise RuntimeError("elements without a name: %s" % unnamed)

    before = wait_for("the focus on the first row", lambda: focused(pyatspi, app), 15)
    say("focus: %s \"%s\"" % before)
    # The keyboard reaches the window under the pointer (Xvfb has no window manager).
    pyatspi.Registry.generateMouseEvent(240, 400, "abs")
    time.sleep(0.3)
    tab = 0xFF09
    pyatspi.Registry.generateKeyboardEvent(tab, None, pyatspi.KEY_SYM)
    after = wait_for("the focus to move", lambda: (lambda now: now if now and now != before else None)(
        focused(pyatspi, app)), 15)
    say("after Tab, focus: %s \"%s\"" % after)
    if not after[1]:
        raise RuntimeError("the focus moved to an element without a name")
    if client.poll() is not None:
        raise RuntimeError("merovantv ended on its own")


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    bin_dir = os.path.abspath(sys.argv[1])
    # Found, not imported: pyatspi joins the AT-SPI bus it sees when imported, which must be ours.
    if importlib.util.find_spec("pyatspi") is None:
        say("skipped: python3-pyatspi is not installed")
        return SKIP
    for tool in ("Xvfb", "dbus-daemon"):
        if shutil.which(tool) is None:
            say("skipped: %s is not installed" % tool)
            return SKIP
    if not os.access(BUS_LAUNCHER, os.X_OK):
        say("skipped: at-spi2-core is not installed")
        return SKIP

    def out_of_time(signum, frame):
        raise TimeoutError("the check took longer than %d s" % LIMIT_S)

    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, out_of_time)
    signal.alarm(LIMIT_S)
    scratch = tempfile.mkdtemp(prefix="mrv-atspi-")
    try:
        check(bin_dir, scratch)
        say("passed")
        return 0
    except Exception as error:
        say("FAILED: %s" % error)
        return 1
    finally:
        signal.alarm(0)
        stop_all()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
