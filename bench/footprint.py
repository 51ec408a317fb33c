#!/usr/bin/python3
"""Resident cost of Tamlo beside the smallest Qt Widgets tray program (an icon and a
1 s timer, bench/BareTray.cpp), both on the same private desktop (Xvfb, openbox, an
XEmbed tray, a private D-Bus session with an unlocked keyring), measured in turns:

- a local start: no backend, the sessions kept on this computer;
- a signed-in start: Jane signed in against the backend double, 1,000 sessions in her
  local file and 1,000 newer ones on the backend, so the launch sync merges 2,000.

Each round starts the two programs one after the other (which goes first alternates),
closes Tamlo's main window (tray only), lets a focus session run in a writing
application with the pointer moving every 5 s, and measures both side by side over
the same seconds: resident memory at the end, wakeups per second (the voluntary
context switches of all threads: each is a sleep that something ended) and the time
from starting the program to its icon docking in the tray. The table gives the
medians of the rounds and the medians of each round's ratios, with the load average.

Usage: bench/footprint.py [--build build-bench] [--rounds 3] [--seconds 30] [--history 2000]
Needs the bench build (cmake --preset bench && cmake --build --preset bench).
Goals: memory within 1.6x, wakeups within 2x, start to icon within 1.5x."""

import argparse
import os
import signal
import statistics
import subprocess
import threading
import time

import tamlo_desktop

GOALS = {"memory": 1.6, "wakeups": 2.0, "icon": 1.5}


def wakeups(pid):
    """Voluntary context switches of each of a process's threads so far."""
    counts = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        counts[task] = int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended meanwhile
    return counts


def wakeups_since(pid, before):
    """The wakeups of the threads alive now since before (a thread that ended in
    between takes its count with it)."""
    return sum(count - before.get(task, 0) for task, count in wakeups(pid).items())


class TrayWatch:
    """tamlo_tray_watch in the background: when each process's icon docked."""

    def __init__(self, program, env):
        self.process = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            raise SystemExit("the tray watcher did not start")
        self.docked = {}
        self.lock = threading.Condition()
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in self.process.stdout:
            parts = line.split()
            if len(parts) == 3 and parts[0] == "docked":
                with self.lock:
                    self.docked.setdefault(int(parts[1]), float(parts[2]))
                    self.lock.notify_all()

    def wait(self, pid, timeout=60):
        with self.lock:
            self.lock.wait_for(lambda: pid in self.docked, timeout)
            return self.docked.get(pid)

    def stop(self):
        self.process.terminate()
        self.process.wait(5)


class Bench:
    def __init__(self, args, d):
        self.args = args
        self.d = d
        self.bin = os.path.join(args.build, "bin")
        self.watch = TrayWatch(os.path.join(self.bin, "tamlo_tray_watch"), d.env)
        self.notes = d.add_window("notes", "Bench Notes")
        # The first run is done: the main window opens on its pages, not the welcome.
        os.makedirs(os.path.join(d.home, "config", "Tamlo"), exist_ok=True)
        with open(os.path.join(d.home, "config", "Tamlo", "Tamlo.conf"), "a") as f:
            f.write("[General]\nonboarding_completed_v2=true\n")
        self.backend = None
        self.bundle = os.path.join(d.home, "bundle")
        self.runs = 0

    def start_backend(self):
        half = str(self.args.history // 2)
        self.backend = subprocess.Popen([os.path.join(self.bin, "tamlo_footprint_backend"), "--bundle", self.bundle,
                                         "--local", half, "--cloud", half],
                                        env=self.d.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = self.backend.stdout.readline()
        if not line.startswith("ready "):
            raise SystemExit("the backend double did not start")

    def stop(self):
        if self.backend:
            self.backend.stdin.close()
            self.backend.wait(10)
        self.watch.stop()

    def launch(self, name, extra_env):
        """Starts a program; its process, log path and start-to-icon seconds."""
        env = dict(self.d.env, **extra_env)
        self.runs += 1
        log_path = os.path.join(self.d.home, f"{os.path.basename(name)}-{self.runs}.log")
        with open(log_path, "wb") as log:
            started = time.monotonic()
            process = subprocess.Popen([name], env=env, stdout=log, stderr=log)
        docked = self.watch.wait(process.pid)
        if docked is None:
            raise SystemExit(f"{name} showed no tray icon; see {log_path}")
        return process, log_path, docked - started

    def close_main_window(self, pid):
        """Closes Tamlo's main window (opened at every start) as a person would."""
        for _ in range(100):
            windows = [w for w in self.d.windows_of(pid) if w[1] >= 300]
            if windows:
                self.d.xdotool("windowactivate", "--sync", windows[0][0])
                self.d.xdotool("key", "--clearmodifiers", "alt+F4")
                break
            time.sleep(0.1)
        for _ in range(50):
            if not [w for w in self.d.windows_of(pid) if w[1] >= 300]:
                break
            time.sleep(0.1)
        self.d.xdotool("windowactivate", "--sync", self.notes)

    @staticmethod
    def wait_for(log_path, text, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with open(log_path, "rb") as f:
                if text.encode() in f.read():
                    return True
            time.sleep(0.2)
        return False

    def round(self, signed_in, tamlo_first):
        tamlo_env = {"TAMLO_BUNDLE_DIR": self.bundle} if signed_in else {}
        programs = [("tamlo", tamlo_env), ("tamlo_bare_tray", {})]
        if not tamlo_first:
            programs.reverse()
        started = {}
        for name, env in programs:
            started[name] = self.launch(os.path.join(self.bin, name), env)
        tamlo, tamlo_log, _ = started["tamlo"]
        bare = started["tamlo_bare_tray"][0]
        try:
            self.close_main_window(tamlo.pid)
            if signed_in and not self.wait_for(tamlo_log, "[Sync] Launch sync complete", 120):
                raise SystemExit("the launch sync did not complete; see " + tamlo_log)
            time.sleep(self.args.settle)

            before = {p.pid: (wakeups(p.pid), tamlo_desktop.cpu_seconds(p.pid)) for p in (tamlo, bare)}
            begin = time.monotonic()
            step = 0
            while time.monotonic() - begin < self.args.seconds:
                self.d.xdotool("mousemove", str(100 + (step % 20) * 10), "300")  # a person at work
                step += 1
                time.sleep(min(5, max(0.0, self.args.seconds - (time.monotonic() - begin))))
            elapsed = time.monotonic() - begin
            result = {}
            for key, process in (("tamlo", tamlo), ("bare", bare)):
                switches, cpu = before[process.pid]
                result[key] = {
                    "memory": tamlo_desktop.memory_kib(process.pid, "VmRSS") / 1024,
                    "wakeups": wakeups_since(process.pid, switches) / elapsed,
                    "cpu": 100 * (tamlo_desktop.cpu_seconds(process.pid) - cpu) / elapsed,
                    "icon": started["tamlo" if key == "tamlo" else "tamlo_bare_tray"][2] * 1000,
                }
            if signed_in:
                with open(tamlo_log, "rb") as f:
                    result["syncs"] = f.read().count(b"[Sync] syncDataOnLaunch called")
            return result
        finally:
            for process in (tamlo, bare):
                process.send_signal(signal.SIGTERM)
            for process in (tamlo, bare):
                try:
                    process.wait(30)
                except subprocess.TimeoutExpired:
                    process.kill()


def report(title, rounds):
    median = statistics.median
    print(f"\n{title} ({len(rounds)} rounds)")
    print(f"{'measure':<18}{'Tamlo':>10}{'bare tray':>11}{'ratio':>8}{'goal':>7}  rounds' ratios")
    units = {"memory": "MB", "wakeups": "/s", "icon": "ms"}
    met = True
    for key, label in (("memory", "resident memory"), ("wakeups", "wakeups"), ("icon", "start to icon")):
        ratios = [r["tamlo"][key] / r["bare"][key] for r in rounds if r["bare"][key] > 0]
        ratio = median(ratios) if ratios else float("nan")
        met = met and ratio <= GOALS[key]
        tamlo = median(r["tamlo"][key] for r in rounds)
        bare = median(r["bare"][key] for r in rounds)
        print(f"{label:<18}{tamlo:>8.1f}{units[key]:<2}{bare:>9.1f}{units[key]:<2}{ratio:>7.2f}x"
              f"{GOALS[key]:>6.1f}x  " + " ".join(f"{x:.2f}" for x in ratios))
    print(f"{'CPU':<18}{median(r['tamlo']['cpu'] for r in rounds):>9.3f}%"
          f"{median(r['bare']['cpu'] for r in rounds):>10.3f}%")
    if "syncs" in rounds[0]:
        print("launch syncs per start: " + " ".join(str(r["syncs"]) for r in rounds))
    return met


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(tamlo_desktop.ROOT, "build-bench"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=30, help="measured seconds of each round")
    parser.add_argument("--settle", type=float, default=10, help="seconds after start-up before measuring")
    parser.add_argument("--only", choices=("local", "signed-in"))
    parser.add_argument("--history", type=int, default=2000,
                        help="sessions of the signed-in start, half local and half on the backend")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    for name in ("tamlo", "tamlo_bare_tray", "tamlo_tray_watch", "tamlo_footprint_backend"):
        if not os.path.exists(os.path.join(args.build, "bin", name)):
            raise SystemExit(f"{args.build}/bin/{name} is not built: cmake --preset bench && "
                             "cmake --build --preset bench")

    load_before = os.getloadavg()
    results = {"local": [], "signed-in": []}
    kinds = [k for k in results if args.only in (None, k)]
    with tamlo_desktop.desktop(os.path.join(args.build, "bin", "tamlo"), tray=True) as d:
        bench = Bench(args, d)
        try:
            if "signed-in" in kinds:
                bench.start_backend()
            for n in range(args.rounds):
                for kind in kinds:
                    results[kind].append(bench.round(kind == "signed-in", tamlo_first=(n % 2 == 0)))
        finally:
            bench.stop()
    load_after = os.getloadavg()

    met = True
    for kind in kinds:
        title = "Local start" if kind == "local" else f"Signed in, {args.history:,} sessions"
        met = report(title, results[kind]) and met
    print(f"\nload average: {load_before[0]:.1f} before, {load_after[0]:.1f} after "
          f"({os.cpu_count()} cores); release build of {args.build}")
    return 0 if met else 1


if __name__ == "__main__":
    raise SystemExit(main())
