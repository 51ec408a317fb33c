"""A private desktop for measuring the running program: an Xvfb display with openbox,
a private D-Bus session with an unlocked keyring (scripts/keyring-session),
temporary HOME and XDG folders, and Tamlo started in it. Shared by footprint.py and
websocket_load.py; nothing touches the person's own desktop."""

import contextlib
import os
import shutil
import signal
import subprocess
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_PROGRAM = os.path.join(ROOT, "build-release", "bin", "tamlo")
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def _ticks(stat_path):
    with open(stat_path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def cpu_seconds(pid):
    """CPU time of a process so far, in seconds: the scheduler's nanosecond run time
    of each live thread (/proc/<pid>/task/*/schedstat), plus the tick-sampled time
    of the threads that have already ended (the process's user and system time less
    that of its live threads). A thread that ends between two readings (a pool
    thread retiring) keeps its time in the total, so a difference is never
    negative by more than a tick."""
    total_ticks = _ticks(f"/proc/{pid}/stat")
    live_ns = 0
    live_ticks = 0
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                    run_ns = int(f.read().split()[0])
                thread_ticks = _ticks(f"/proc/{pid}/task/{task}/stat")
            except (FileNotFoundError, ProcessLookupError):
                continue  # ended while being read: counted with the ended ones
            live_ns += run_ns
            live_ticks += thread_ticks
    except (FileNotFoundError, ProcessLookupError):
        return total_ticks / CLOCK_TICKS
    return live_ns / 1e9 + max(0, total_ticks - live_ticks) / CLOCK_TICKS


def memory_kib(pid, key="VmRSS"):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


class Desktop:
    def __init__(self, program, tray=False):
        self.program = program
        self.tray = tray
        self.processes = []
        self.home = tempfile.mkdtemp(prefix="tamlo-bench-")
        self.env = dict(os.environ)
        self.tamlo = None
        self.keyring = None
        self.log = open(os.path.join(self.home, "tamlo.log"), "wb")

    def start(self):
        for tool in ("Xvfb", "openbox", "xdotool", "xmessage", "dbus-run-session", "gnome-keyring-daemon"):
            if not shutil.which(tool):
                raise SystemExit(f"{tool} is not installed: run scripts/setup")
        if not os.path.exists(self.program):
            raise SystemExit(f"{self.program} is not built: cmake --preset release && cmake --build --preset release")
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-nolisten", "tcp",
                                 "-screen", "0", "1280x800x24"], pass_fds=(write_fd,),
                                stderr=subprocess.DEVNULL)
        os.close(write_fd)
        self.processes.append(xvfb)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_fd, 64)
            if not chunk:
                break
            number += chunk
        os.close(read_fd)
        number = number.decode().strip()
        if not number or xvfb.poll() is not None:
            raise SystemExit("Xvfb did not start")
        for sub in ("data/applications", "config", "cache", "run"):
            os.makedirs(os.path.join(self.home, sub), exist_ok=True)
        os.chmod(os.path.join(self.home, "run"), 0o700)
        self.env.update({
            "DISPLAY": ":" + number,
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.home, "run"),
            "XDG_DATA_DIRS": "/usr/share",
            "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=" + os.path.join(self.home, "no-system-bus"),
            "QT_QPA_PLATFORM": "xcb",
        })
        self.env.pop("WAYLAND_DISPLAY", None)
        if subprocess.run(["xdotool", "getmouselocation"], env=self.env, capture_output=True).returncode != 0:
            raise SystemExit("the Xvfb display " + self.env["DISPLAY"] + " does not answer")
        self.processes.append(subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        if self.tray:
            self.start_tray()
        self.keyring = subprocess.Popen([os.path.join(ROOT, "scripts", "keyring-session")],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self.keyring.stdout.readline().decode().strip()
        if not line.startswith("DBUS_SESSION_BUS_ADDRESS="):
            raise SystemExit("the private D-Bus session did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = line.split("=", 1)[1]
        time.sleep(1)  # openbox settles

    def start_tray(self):
        """An XEmbed tray (trayer) on the top edge, as the end-to-end tests use."""
        if not shutil.which("trayer"):
            raise SystemExit("trayer is not installed: run scripts/setup")
        self.processes.append(subprocess.Popen(
            ["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
             "--heighttype", "pixel", "--height", "24"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        for _ in range(300):
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", "^panel$"],
                                   env=self.env, capture_output=True, text=True)
            if found.stdout.strip():
                return
            time.sleep(0.1)
        raise SystemExit("trayer showed no panel")

    def windows_of(self, pid):
        """The visible windows of a process, each as (id, width, height)."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                               env=self.env, capture_output=True, text=True)
        result = []
        for window in found.stdout.split():
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                                      env=self.env, capture_output=True, text=True).stdout
            values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
            result.append((window, int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))))
        return result

    def add_window(self, name, title):
        """An X window of an installed application named title (a desktop entry)."""
        with open(os.path.join(self.home, "data", "applications", name + ".desktop"), "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName={title}\nExec=xmessage -name {name}\n"
                    f"StartupWMClass={name}\n")
        self.processes.append(subprocess.Popen(["xmessage", "-name", name, "a window"], env=self.env,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        for _ in range(100):
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", f"^{name}$"],
                                   env=self.env, capture_output=True, text=True)
            if found.stdout.strip():
                return found.stdout.split()[0]
            time.sleep(0.1)
        raise SystemExit(f"the window {name} did not appear")

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def start_tamlo(self):
        self.tamlo = subprocess.Popen([self.program], env=self.env, stdout=self.log, stderr=self.log)
        time.sleep(3)  # start-up: keyring, fonts, tray, listener
        if self.tamlo.poll() is not None:
            raise SystemExit("Tamlo ended at start; see " + self.log.name)
        return self.tamlo.pid

    def stop(self):
        if self.tamlo and self.tamlo.poll() is None:
            self.tamlo.send_signal(signal.SIGTERM)
            try:
                self.tamlo.wait(30)
            except subprocess.TimeoutExpired:
                self.tamlo.kill()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
        if self.keyring and self.keyring.poll() is None:
            self.keyring.stdin.close()
            try:
                self.keyring.wait(10)
            except subprocess.TimeoutExpired:
                self.keyring.kill()
        self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)


@contextlib.contextmanager
def desktop(program=DEFAULT_PROGRAM, tray=False):
    d = Desktop(program, tray)
    try:
        d.start()
        yield d
    finally:
        d.stop()
