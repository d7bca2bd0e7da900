#!/usr/bin/env python3
"""Records which of the client's functions a start runs: src/app/startup-order.txt.

The linker lays the listed functions out first (cmake/StartupLayout.cmake),
so that a start keeps only their pages of the program resident. Run it
again after a change to what a start does; a stale list costs memory, never
correctness.

It starts the demo service on 127.0.0.1:8787 (the service address of a
default build), then the build's client under valgrind's callgrind twice,
headless, in a session bus of its own with an unlocked keyring: once as a
first start (the consent screen) and once as a returning user's (consent
given, signed out: the sign-in screen, with the keyring read). Each runs
until it has idled on its first screen. Every function of the program that
ran is written by its symbol name: the first start's, then those only the
returning start ran, each group sorted. Last come the functions of
bench_startup's own client start (its harness, and the test settings it
sets) that the program's starts did not run, so that the benchmark's copy
of the client is laid out as the program is and measures what it keeps.

    tools/startup_order/record.py [BUILD_DIR]      (default: build)

Needs valgrind, dbus-run-session and gnome-keyring-daemon.
"""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ORDER_FILE = os.path.join(ROOT, "src", "app", "startup-order.txt")
SERVICE_PORT = 8787
# Under callgrind the start takes a few seconds; this leaves it idling on
# its first screen for a while.
RUN_SECONDS = 25


def wait_for_port(port, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return True
        time.sleep(0.1)
    return False


def start_session_bus(env):
    """A private session bus with an unlocked keyring, as a desktop has."""
    bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                         env=env, capture_output=True, text=True, check=True).stdout.split()
    env["DBUS_SESSION_BUS_ADDRESS"] = bus[0]
    subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input="record",
                   env=env, capture_output=True, text=True)
    return int(bus[1])


def executed_functions(callgrind_out, program):
    """The symbols of `program` that ran, from a callgrind profile."""
    objects, names, ran = {}, {}, set()
    current = None
    pattern = re.compile(r"^(c?ob|c?fn)=\((\d+)\)(?: (.*))?$")
    with open(callgrind_out, encoding="utf-8", errors="replace") as profile:
        for line in profile:
            match = pattern.match(line.rstrip("\n"))
            if not match:
                continue
            kind, index, name = match.groups()
            table = objects if kind.endswith("ob") else names
            if name:
                table[index] = name.strip()
            if kind == "ob":
                current = objects.get(index)
            elif kind == "fn" and current == program:
                ran.add(names[index])
    symbols = set()
    for name in ran:
        name = re.sub(r"'\d+$", "", name)  # callgrind's mark for a recursion level
        if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_.$]*", name):
            symbols.add(name)
    return symbols


def record(command, returning, env):
    with tempfile.TemporaryDirectory() as home:
        run_env = dict(env, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                       XDG_CONFIG_HOME=os.path.join(home, "config"), QT_QPA_PLATFORM="offscreen")
        if returning:
            os.makedirs(os.path.join(home, "data", "Brontavia"))
            with open(os.path.join(home, "data", "Brontavia", "store.json"), "w") as store:
                store.write('{"user_consent":true}')
        out = os.path.join(home, "callgrind.out")
        process = subprocess.Popen(["valgrind", "--tool=callgrind", "--demangle=no", "--dump-instr=no",
                                    "--callgrind-out-file=" + out] + command,
                                   env=run_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(RUN_SECONDS)
        subprocess.run(["callgrind_control", "--dump", str(process.pid)], capture_output=True)
        time.sleep(2)
        process.send_signal(signal.SIGKILL)
        process.wait()
        dumps = [f for f in os.listdir(home) if f.startswith("callgrind.out.") and os.path.getsize(os.path.join(home, f))]
        if not dumps:
            sys.exit("callgrind wrote no profile for " + command[0])
        return executed_functions(os.path.join(home, sorted(dumps)[-1]), os.path.realpath(command[0]))


def main():
    for tool in ("valgrind", "callgrind_control", "dbus-daemon", "gnome-keyring-daemon"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is needed (apt install valgrind dbus gnome-keyring)")
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    client = os.path.join(build, "src", "brontavia")
    devserver = os.path.join(build, "tools", "devserver", "brontavia-devserver")
    bench = os.path.join(build, "bench", "bench_startup")
    if wait_for_port(SERVICE_PORT, 0):
        sys.exit(f"something already listens on 127.0.0.1:{SERVICE_PORT}")
    session_home = tempfile.TemporaryDirectory()  # the keyring's, never the user's own
    env = dict(os.environ, HOME=session_home.name, XDG_DATA_HOME=os.path.join(session_home.name, "data"))
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    bus_pid = start_session_bus(env)
    service = subprocess.Popen([devserver, "--port", str(SERVICE_PORT), "--agent-host", "127.0.0.1",
                                "--agent", "127.0.0.1"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not wait_for_port(SERVICE_PORT, 10):
            sys.exit("the demo service did not listen")
        first = record([client], False, env)
        returning = record([client], True, env) - first
        harness = set()
        if os.path.exists(bench):
            url = f"http://127.0.0.1:{SERVICE_PORT}/v1/"
            harness = record([bench, "--child", "client", url], False, env) - first - returning
    finally:
        service.terminate()
        service.wait()
        os.kill(bus_pid, signal.SIGTERM)
        session_home.cleanup()
    with open(ORDER_FILE, "w") as order:
        order.write("\n".join(sorted(first) + sorted(returning) + sorted(harness)) + "\n")
    print(f"{ORDER_FILE}: {len(first)} functions of a first start, {len(returning)} more of a returning user's, "
          f"{len(harness)} of the benchmark's")


if __name__ == "__main__":
    main()
