"""The test desktop: a virtual X server, a fresh Wine prefix whose programs all run inside one
Wine virtual desktop (so the notification area, its menus and balloons are on screen), and the
means to look at it (screenshots read back as pixels, the X window tree) and to work it (xdotool).

Inside a Wine virtual desktop every top-level Windows window is an X child window of the desktop
window, named after the window's title and tagged with the program's name, so the tree tells
whether a window is shown and where it is, while everything in it is drawn by Wine.
"""

import glob
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

SCREEN_W, SCREEN_H = 1600, 900


class TestFailure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def wait_for(what, probe, bound, step=0.1):
    """Polls probe() until it returns something truthy and returns that; fails after `bound`
    seconds. The bound is only how long to keep looking, never the point of a test."""
    end = time.monotonic() + bound
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise TestFailure(f"gave up waiting ({bound} s) for: {what}")
        time.sleep(step)


class Image:
    """A screenshot as RGB rows."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def count(self, box, predicate):
        x0, y0, x1, y1 = box
        return sum(1 for y in range(max(y0, 0), min(y1, self.height))
                   for x in range(max(x0, 0), min(x1, self.width)) if predicate(self.at(x, y)))

    def bounds(self, box, predicate):
        """The smallest (x0, y0, x1, y1) around the pixels in box that satisfy predicate."""
        x0, y0, x1, y1 = box
        xs, ys = [], []
        for y in range(max(y0, 0), min(y1, self.height)):
            for x in range(max(x0, 0), min(x1, self.width)):
                if predicate(self.at(x, y)):
                    xs.append(x)
                    ys.append(y)
        if not xs:
            return None
        return min(xs), min(ys), max(xs) + 1, max(ys) + 1

    def save(self, path):
        header = f"P6\n{self.width} {self.height}\n255\n".encode()
        with open(path, "wb") as f:
            f.write(header + self.data)


def parse_ppm(raw):
    fields, pos = [], 0
    while len(fields) < 4:
        while raw[pos:pos + 1].isspace():
            pos += 1
        if raw[pos:pos + 1] == b"#":
            pos = raw.index(b"\n", pos)
            continue
        end = pos
        while not raw[end:end + 1].isspace():
            end += 1
        fields.append(raw[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise RuntimeError("unexpected screenshot format")
    width, height = int(fields[1]), int(fields[2])
    data = raw[pos + 1:pos + 1 + width * height * 3]
    return Image(width, height, data)


class XWindow:
    def __init__(self, wid, name, program, width, height, x, y):
        self.wid, self.name, self.program = wid, name, program
        self.width, self.height, self.x, self.y = width, height, x, y

    @property
    def box(self):
        return self.x, self.y, self.x + self.width, self.y + self.height

    def __repr__(self):
        return f"<{self.wid} {self.name!r} {self.program} {self.width}x{self.height}+{self.x}+{self.y}>"


_TREE_LINE = re.compile(
    r'^\s+(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \((?:"([^"]*)" "[^"]*")?\)\s+'
    r'(\d+)x(\d+)\+(-?\d+)\+(-?\d+)')


class Desktop:
    def __init__(self, work_dir, log):
        self.work_dir = work_dir
        self.log = log
        self.xvfb = None
        self.env = None
        self.prefix = os.path.join(work_dir, "prefix")

    # -- set-up and tear-down -------------------------------------------------------------

    def start(self):
        self._start_xvfb()
        self._make_prefix()

    def stop(self):
        if self.env is not None:
            subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        self._stop_xvfb()

    def _stop_xvfb(self):
        if self.xvfb is not None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
            self.xvfb = None

    def _start_xvfb(self):
        # -displayfd lets the server pick a free display and tell us which.
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24",
             "-nolisten", "tcp"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        check(number.strip().isdigit(), "Xvfb did not start")
        self.display = ":" + number.decode().strip()
        self.log(f"virtual X server on {self.display}")

    def _make_prefix(self):
        env = dict(os.environ)
        env.update({
            "DISPLAY": self.display,
            "WINEPREFIX": self.prefix,
            "WINEDEBUG": "-all",
            # Nothing may wait for an offer to install .NET or an HTML engine.
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
            # File times are written in local time: one zone for Wine and for these checks.
            "TZ": "UTC",
        })
        env.pop("LOCALAPPDATA", None)
        self.env = env
        os.environ["TZ"] = "UTC"
        time.tzset()
        self.log("making a fresh Wine prefix")
        self.wine(["wineboot", "-i"])
        self.wine(["wineserver", "-w"])
        reg = [
            # Every program of the prefix runs inside one virtual desktop with a taskbar.
            (r"HKCU\Software\Wine\Explorer", "Desktop", "REG_SZ", "Default"),
            (r"HKCU\Software\Wine\Explorer\Desktops", "Default", "REG_SZ",
             f"{SCREEN_W}x{SCREEN_H}"),
            # A crash ends the program (its backtrace goes to its log) instead of leaving a
            # dialog on the desktop.
            (r"HKCU\Software\Wine\WineDbg", "ShowCrashDialog", "REG_DWORD", "0"),
        ]
        link = r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink"
        for face in ("Tahoma", "Segoe UI", "MS Shell Dlg", "MS Shell Dlg 2",
                     "Microsoft Sans Serif"):
            # Wine's own menus and balloons show Japanese through Noto Sans CJK.
            reg.append((link, face, "REG_MULTI_SZ", "NotoSansCJK-Regular.ttc,Noto Sans CJK JP"))
        for key, name, kind, value in reg:
            self.wine(["wine", "reg", "add", key, "/v", name, "/t", kind, "/d", value, "/f"])
        self.wine(["wineserver", "-w"])
        # One persistent server for the whole run; its output goes nowhere.
        subprocess.Popen(["wineserver", "-p"], env=self.env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).wait()
        self.wine(["wine", "cmd", "/c", "exit"])
        users = [d for d in glob.glob(os.path.join(self.prefix, "drive_c", "users", "*"))
                 if os.path.basename(d) != "Public"]
        check(len(users) == 1, f"expected one user profile in the prefix, found {users}")
        self.local_app_data = os.path.join(users[0], "AppData", "Local")
        check(os.path.isdir(self.local_app_data), "the prefix has no AppData\\Local")

    def reset(self):
        """Ends everything still running in the prefix (the virtual desktop, a crashed program's
        debugger) and starts a new X server, so that each test starts on a desktop of its own."""
        self.wine(["wineserver", "-k"])
        self.wine(["wineserver", "-w"])
        self._stop_xvfb()
        self._start_xvfb()
        self.env["DISPLAY"] = self.display
        subprocess.Popen(["wineserver", "-p"], env=self.env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).wait()

    def wine(self, argv):
        subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300)

    # -- files ------------------------------------------------------------------------------

    @property
    def settings_dir(self):
        return os.path.join(self.local_app_data, "Tallowin")

    @property
    def settings_file(self):
        return os.path.join(self.settings_dir, "settings.json")

    def clear_settings(self):
        shutil.rmtree(self.settings_dir, ignore_errors=True)

    def drive_c(self, *parts):
        return os.path.join(self.prefix, "drive_c", *parts)

    # -- looking --------------------------------------------------------------------------

    def screenshot(self):
        raw = subprocess.run(["import", "-display", self.display, "-window", "root", "-depth", "8", "ppm:-"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True,
                             timeout=60).stdout
        return parse_ppm(raw)

    def windows(self):
        """The desktop's X children that are mapped and bigger than a pixel, topmost first."""
        out = subprocess.run(["xwininfo", "-display", self.display, "-root", "-tree"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                             timeout=60).stdout
        found = []
        for line in out.splitlines():
            m = _TREE_LINE.match(line)
            if not m:
                continue
            wid, name, program, w, h, x, y = m.groups()
            if int(w) <= 1 or int(h) <= 1:
                continue
            found.append(XWindow(wid, name, program, int(w), int(h), int(x), int(y)))
        return found

    def is_viewable(self, wid):
        out = subprocess.run(["xwininfo", "-display", self.display, "-id", wid],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                             timeout=60).stdout
        return "Map State: IsViewable" in out

    def viewable(self, predicate):
        return [w for w in self.windows() if predicate(w) and self.is_viewable(w.wid)]

    # -- working ---------------------------------------------------------------------------

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": self.display},
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=60)

    def click(self, x, y, button=1):
        self.xdotool("mousemove", str(int(x)), str(int(y)))
        time.sleep(0.1)
        self.xdotool("click", str(button))

    def key(self, *keys):
        self.xdotool("key", *keys)

    def park_mouse(self):
        # Away from everything that reacts to hovering.
        self.xdotool("mousemove", str(SCREEN_W // 2), str(SCREEN_H - 60))


class Program:
    """One run of the installed tallowin.exe inside the test desktop."""

    def __init__(self, desktop, exe, log_path, debug_output=False):
        """With debug_output, Wine writes what the program sends to the debug output into the
        log."""
        self.desktop = desktop
        self.log_path = log_path
        self.log_file = open(log_path, "ab")
        env = dict(desktop.env)
        if debug_output:
            env["WINEDEBUG"] = "-all,warn+debugstr"
        self.process = subprocess.Popen(
            ["wine", exe], env=env, stdin=subprocess.DEVNULL, stdout=self.log_file,
            stderr=subprocess.STDOUT, start_new_session=True)

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, bound):
        try:
            return self.process.wait(bound)
        except subprocess.TimeoutExpired:
            raise TestFailure(f"the program did not end within {bound} s")

    def kill(self):
        if self.running():
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait(30)
        self.log_file.close()


def make_work_dir(parent=None):
    return tempfile.mkdtemp(prefix="tallowin-e2e-", dir=parent)
