#!/usr/bin/env python3
"""Whole copies of the game against a real orvelle-services on 127.0.0.1.

Each case starts its own server on free ports, runs its copies headless with their own
preferences folders, drives them through --online and --control, reads their JSON state lines,
and ends only the processes it started. Every log is kept under the case's folder when the case
fails (and removed when it passes).

usage: e2e.py CASE --game BIN --services BIN --logs DIR
"""
import argparse
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time


class CaseFailed(Exception):
    pass


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Process:
    """A started process whose stdout lines are kept (JSON ones parsed) and stderr logged."""

    def __init__(self, name, argv, logs, stdin=False):
        self.name = name
        self.lines = []
        self.states = []
        self.cond = threading.Condition()
        self.stdout_log = open(os.path.join(logs, name + ".stdout"), "w", buffering=1)
        self.stderr_log = open(os.path.join(logs, name + ".stderr"), "w", buffering=1)
        self.stdout_log.write("$ " + " ".join(argv) + "\n")
        self.started = time.monotonic()
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=self.stderr_log, text=True, bufsize=1,
                                     env=self._env(logs, name))
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    @staticmethod
    def _env(logs, name):
        env = dict(os.environ)
        home = os.path.join(logs, name + ".home")
        os.makedirs(home, exist_ok=True)
        env["HOME"] = home
        env["XDG_CONFIG_HOME"] = os.path.join(home, ".config")
        env.setdefault("SDL_AUDIODRIVER", "dummy")
        return env

    def _read(self):
        for raw in self.proc.stdout:
            line = raw.rstrip("\n")
            stamp = time.monotonic() - self.started
            self.stdout_log.write("%8.2f %s\n" % (stamp, line))
            with self.cond:
                self.lines.append(line)
                if line.startswith("{"):
                    try:
                        self.states.append(json.loads(line))
                    except ValueError:
                        pass
                self.cond.notify_all()
        with self.cond:
            self.cond.notify_all()

    def wait_for(self, what, test, timeout, start=0):
        """The first state (from index `start`) passing `test`, waiting up to `timeout` s."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                # Each state is tested once, in order (a test may keep what it saw).
                while start < len(self.states):
                    if test(self.states[start]):
                        return start, self.states[start]
                    start += 1
                left = deadline - time.monotonic()
                if left <= 0 or (self.proc.poll() is not None and not self.reader.is_alive()):
                    last = self.states[-1] if self.states else None
                    raise CaseFailed("%s: no %s within %.0f s (exit %s); last state: %s" %
                                     (self.name, what, timeout, self.proc.poll(), json.dumps(last)))
                self.cond.wait(min(left, 0.2))

    def last(self):
        with self.cond:
            return self.states[-1] if self.states else {}

    def send(self, line):
        self.stdout_log.write("%8.2f << %s\n" % (time.monotonic() - self.started, line))
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def kill9(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()

    def stop(self, grace=3.0):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(grace)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.reader.join(2)


class Case:
    def __init__(self, args):
        self.args = args
        self.logs = os.path.join(args.logs, args.case)
        shutil.rmtree(self.logs, ignore_errors=True)
        os.makedirs(self.logs)
        self.processes = []
        self.server = None
        self.services_port = None
        self.t0 = time.monotonic()

    def note(self, text):
        print("[%6.1f s] %s" % (time.monotonic() - self.t0, text), flush=True)

    def start_server(self, port=0):
        server = Process("services", [self.args.services, "--listen", "127.0.0.1:%d" % port,
                                      "--relay-listen", "127.0.0.1:0"], self.logs)
        self.processes.append(server)
        _, ready = server.wait_for("serving line", lambda s: s.get("serving"), 10)
        self.server = server
        self.services_port = ready["port"]
        self.note("services on port %d, relay on %d" % (ready["port"], ready["relayPort"]))
        return server

    def stop_server(self):
        """Stops the server and returns its relay counters (printed at exit)."""
        if not self.server:
            return {}
        self.server.stop()
        counters = next((s["relayCounters"] for s in reversed(self.server.states) if "relayCounters" in s), {})
        self.note("relay counters: %s" % json.dumps(counters))
        return counters

    def copy(self, name, online, port=None):
        """A copy started with --online ONLINE, or in the main menu when ONLINE is None."""
        port = port or self.services_port
        argv = [self.args.game, "--headless", "--control", "--services-url", "http://127.0.0.1:%d" % port]
        if online:
            argv += ["--online", online]
        process = Process(name, argv, self.logs, stdin=True)
        self.processes.append(process)
        return process

    def end(self, passed):
        for process in reversed(self.processes):
            if process is not self.server:
                process.stop()
        if self.server and self.server.proc.poll() is None:
            self.stop_server()
        if passed and not self.args.keep_logs:
            shutil.rmtree(self.logs, ignore_errors=True)
        else:
            print("logs in " + self.logs, flush=True)


ROOM_STATES = ("InRoom", "WaitingForPlayers", "Playing")


def in_room(state):
    """In a room with its code and at least this copy's seat."""
    return state.get("state") in ROOM_STATES and bool(state.get("code")) and seats(state) >= 1


def seats(state):
    return len(state.get("roster") or [])


def case_private_relay(case):
    """A host creates a room, two clients join by its code, the host starts; two rounds play
    through the relay with the same winners seen by all three."""
    case.start_server()
    host = case.copy("host", "create")
    _, room = host.wait_for("room with a code", in_room, 20)
    code = room["code"]
    case.note("room " + code)
    clients = [case.copy("client%d" % i, "join:" + code) for i in (1, 2)]
    host.wait_for("three seats", lambda s: seats(s) == 3, 30)
    for c in clients:
        c.wait_for("three seats", lambda s: seats(s) == 3, 30)
    host.wait_for("START MATCH usable", lambda s: "START MATCH" in s.get("buttons", []), 15)
    host.send('click "START MATCH"')
    copies = [host] + clients
    winners = {}
    for c in copies:
        seen = []
        index = 0
        while len(seen) < 2:
            index, s = c.wait_for("round %d resolved" % (len(seen) + 1),
                                  lambda s: (s.get("match") or {}).get("round_winner", -1) >= 0 and
                                  (s["match"]["round"], s["match"]["round_winner"]) not in seen, 150, index)
            seen.append((s["match"]["round"], s["match"]["round_winner"]))
        winners[c.name] = seen
    case.note("round winners: %s" % json.dumps(winners))
    if len({json.dumps(w) for w in winners.values()}) != 1:
        raise CaseFailed("the copies logged different winners: %s" % json.dumps(winners))
    counters = case.stop_server()
    if counters.get("bindsAccepted", 0) < 3 or counters.get("forwarded", 0) < 1000:
        raise CaseFailed("the match did not go through the relay: %s" % json.dumps(counters))


def case_quick_play(case):
    """One copy searches, creates and counts down; a second joins it and restarts the countdown;
    the match starts with 2 humans and 2 bots."""
    case.start_server()
    first = case.copy("first", "quick")
    _, counting = first.wait_for("a countdown", lambda s: s.get("countdown") is not None, 30)
    case.note("first counts down from %s" % counting["countdown"])
    low_index, low = first.wait_for("the countdown under its start",
                                    lambda s: s.get("countdown") is not None and s["countdown"] < counting["countdown"], 10)
    second = case.copy("second", "quick")
    previous = {"countdown": low["countdown"]}

    def rises(state):
        # The countdown goes back up (a restart) once the second player is counted.
        seconds = state.get("countdown")
        if seconds is None:
            return False
        rose = seconds > previous["countdown"] and state.get("players") == 2
        previous["countdown"] = seconds
        return rose

    _, restarted = first.wait_for("the countdown restarted", rises, 30, low_index + 1)
    case.note("the countdown restarted at %d with 2 players" % restarted["countdown"])
    second.wait_for("the first's session", lambda s: s.get("players") == 2, 30)
    for c in (first, second):
        _, playing = c.wait_for("the match with 2 humans and 2 bots",
                                lambda s: seats(s) == 4 and sum(1 for r in s["roster"] if r["bot"]) == 2 and
                                (s.get("match") or {}).get("phase") in ("Playing", "RoundOver"), 60)
    case.note("match started: %s" % json.dumps(playing["roster"]))
    case.stop_server()


def case_room_full(case):
    """Four copies fill a room, a fifth gets ROOM IS FULL; kill -9 of a client frees its seat
    within 15 s and the fifth then joins."""
    case.start_server()
    host = case.copy("host", "create")
    _, room = host.wait_for("room with a code", in_room, 20)
    code = room["code"]
    clients = [case.copy("client%d" % i, "join:" + code) for i in (1, 2, 3)]
    host.wait_for("four seats", lambda s: seats(s) == 4 and s.get("players") == 4, 40)
    # The fifth joins as a player would: through the menu, typing the code.
    fifth = case.copy("fifth", None)
    fifth.wait_for("the main menu", lambda s: s.get("menu") == "Home" and "PLAY" in s.get("buttons", []), 20)
    fifth.send("click PLAY")
    fifth.wait_for("the Play screen", lambda s: s.get("menu") == "Play", 10)
    fifth.send('click "PRIVATE ROOM"')
    fifth.wait_for("the private-room panel", lambda s: s.get("menu") == "PrivateRoom" and "JOIN ROOM" in s.get("buttons", []), 10)
    fifth.send('click "JOIN ROOM"')
    fifth.wait_for("the join page", lambda s: "JOIN" in s.get("buttons", []), 10)
    fifth.send('type "ROOM CODE" ' + code.lower())
    fifth.send("key Enter")
    fifth.wait_for("ROOM IS FULL", lambda s: s.get("status") == "ROOM IS FULL", 20)
    case.note("the fifth is refused: ROOM IS FULL")
    index = len(host.states)
    killed = time.monotonic()
    clients[1].kill9()
    host.wait_for("the seat freed", lambda s: seats(s) == 3 and s.get("players") == 3, 15, index)
    case.note("seat freed after %.1f s" % (time.monotonic() - killed))
    fifth.wait_for("RETRY", lambda s: "RETRY" in s.get("buttons", []), 10)
    fifth.send("click RETRY")
    fifth.wait_for("the room joined", lambda s: in_room(s) and seats(s) == 4, 30)
    host.wait_for("four seats again", lambda s: seats(s) == 4, 30, index)
    case.stop_server()


def case_host_killed(case):
    """kill -9 of a private room's host: each client shows HOST DISCONNECTED with only the
    return button, which leads to the menu's Play screen. In quick play each client re-queues
    into a new session within 15 s."""
    case.start_server()
    host = case.copy("host", "create")
    _, room = host.wait_for("room with a code", in_room, 20)
    clients = [case.copy("client%d" % i, "join:" + room["code"]) for i in (1, 2)]
    for c in clients:
        c.wait_for("three seats", lambda s: seats(s) == 3, 30)
    marks = [len(c.states) for c in clients]
    killed = time.monotonic()
    host.kill9()
    for c, mark in zip(clients, marks):
        _, lost = c.wait_for("HOST DISCONNECTED", lambda s: s.get("room") == "HOST DISCONNECTED" or
                             s.get("status") == "HOST DISCONNECTED", 8, mark)
        case.note("%s: host lost after %.1f s, buttons %s" % (c.name, time.monotonic() - killed, lost["buttons"]))
    for c in clients:
        _, lost = c.wait_for("only the return button", lambda s: s.get("room") == "HOST DISCONNECTED" and
                             len(s.get("buttons", [])) == 1, 5, mark)
        case.note("%s: the one button is %s" % (c.name, lost["buttons"][0]))
        c.send('click "%s"' % lost["buttons"][0])
        c.wait_for("the menu's Play screen", lambda s: s.get("scene") == "MainMenu" and s.get("menu") == "Play", 15)

    quick_host = case.copy("quickhost", "quick")
    quick_host.wait_for("a countdown", lambda s: s.get("countdown") is not None, 30)
    quick = [case.copy("quick%d" % i, "quick") for i in (1, 2)]
    for c in [quick_host] + quick:
        c.wait_for("three players", lambda s: s.get("players") == 3, 40)
    dead = quick_host.last().get("code")
    marks = [len(c.states) for c in quick]
    killed = time.monotonic()
    quick_host.kill9()
    for c, mark in zip(quick, marks):
        index, _ = c.wait_for("a re-queue", lambda s: s.get("state") in ("SearchingQuickPlay", "CreatingQuickPlaySession",
                                                                       "JoiningQuickPlay"), 15, mark)
        _, s = c.wait_for("a new session", lambda s: s.get("players") is not None and s.get("state") in (
            "WaitingForQuickPlayPlayers", "StartingQuickPlayMatch", "Playing") and s.get("code") != dead,
            max(0.1, 15 - (time.monotonic() - killed)), index)
        case.note("%s: in a new session after %.1f s" % (c.name, time.monotonic() - killed))
    case.stop_server()


def case_no_server(case):
    """No server on the port: create shows NO INTERNET CONNECTION with RETRY; once the server
    is started there, RETRY creates the room."""
    port = free_port()
    copy = case.copy("copy", "create", port=port)
    copy.wait_for("NO INTERNET CONNECTION with RETRY", lambda s: s.get("status") == "NO INTERNET CONNECTION" and
                  "RETRY" in s.get("buttons", []), 30)
    # Bad lines: one refusal each on standard error, and the copy goes on.
    for bad in ("bogus", "click Nowhere/At/All", "key Hyper", "click " + "x" * 2000, 'click "open'):
        copy.send(bad)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and open(copy.stderr_log.name).read().count("control: ") < 5:
        time.sleep(0.1)
    refusals = open(copy.stderr_log.name).read().count("control: ")
    if refusals != 5 or copy.proc.poll() is not None:
        raise CaseFailed("5 bad lines gave %d refusals (exit %s)" % (refusals, copy.proc.poll()))
    case.start_server(port)
    copy.send("click RETRY")
    _, room = copy.wait_for("the room created", in_room, 30)
    case.note("room %s created after RETRY" % room["code"])
    case.stop_server()


CASES = {
    "private_relay": case_private_relay,
    "quick_play": case_quick_play,
    "room_full": case_room_full,
    "host_killed": case_host_killed,
    "no_server": case_no_server,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--game", required=True)
    parser.add_argument("--services", required=True)
    parser.add_argument("--logs", required=True)
    parser.add_argument("--keep-logs", action="store_true", help="keep the logs of a passing case too")
    args = parser.parse_args()
    case = Case(args)
    passed = False
    try:
        CASES[args.case](case)
        passed = True
    except CaseFailed as failure:
        print("FAILED: %s" % failure, flush=True)
    finally:
        case.end(passed)
    print("%s %s in %.1f s" % (args.case, "passed" if passed else "failed", time.monotonic() - case.t0), flush=True)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
