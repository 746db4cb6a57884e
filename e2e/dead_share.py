"""A dead share for the whole-program tests: a FUSE file system on which asking about a file never
comes back, like a network share whose server has stopped answering.

Its root folder answers (so the path up to it resolves and it can be listed), but every question
about a name under it (stat, open: the kernel's lookup, which asks getattr) waits forever. Under
Wine a file there is reached through the Z: drive, which maps to /, and GetFileAttributesExW on it
blocks just as stat() does.

The file system runs in a daemon of its own under Debian's /usr/bin/python3 (python3-fuse; a
python earlier on PATH may lack the module); the tests run as root, so no fusermount is needed.

    with DeadShare(folder, ["a.txt", "b.txt"]) as share:
        share.windows_path("a.txt")      # Z:\\...\\a.txt

Run as a program, this file is the daemon:  /usr/bin/python3 dead_share.py MOUNT NAME...
"""

import os
import signal
import stat
import subprocess
import sys
import time

SYSTEM_PYTHON = "/usr/bin/python3"


class DeadShare:
    """Mounts the file system at <folder>/mount with the given file names in its root."""

    def __init__(self, folder, names):
        self.mount = os.path.join(os.path.realpath(folder), "mount")
        self.names = list(names)
        self.log_path = os.path.join(folder, "dead-share.log")
        self.daemon = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        os.makedirs(self.mount, exist_ok=True)
        with open(self.log_path, "ab") as log:
            self.daemon = subprocess.Popen(
                [SYSTEM_PYTHON, os.path.abspath(__file__), self.mount, *self.names],
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                start_new_session=True)
        end = time.monotonic() + 30
        while not self.mounted():
            if self.daemon.poll() is not None:
                with open(self.log_path, "rb") as log:
                    output = log.read().decode(errors="replace").strip()
                raise RuntimeError(f"the dead share did not mount: {output}")
            if time.monotonic() > end:
                self.stop()
                raise RuntimeError("the dead share did not mount within 30 s")
            time.sleep(0.05)

    def mounted(self):
        """Read from the mount table: looking at the mount point itself could block."""
        with open("/proc/self/mountinfo") as table:
            return any(line.split()[4] == self.mount for line in table)

    def stop(self):
        """Detaches the file system first, which fails the questions still waiting on it, then ends
        the daemon: its threads asleep in getattr ignore SIGTERM, so it gets SIGKILL."""
        if self.mounted():
            subprocess.run(["umount", "-l", self.mount], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        if self.daemon is not None:
            if self.daemon.poll() is None:
                try:
                    os.kill(self.daemon.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            self.daemon.wait(30)
            self.daemon = None

    def windows_path(self, name):
        """The file as Wine's programs name it."""
        return "Z:" + os.path.join(self.mount, name).replace("/", "\\")


# -- the daemon ---------------------------------------------------------------------------------

def serve(mount, names):
    import ctypes
    import errno
    import threading

    import fuse

    # Should the test runner itself be killed, the daemon goes with it: the questions waiting on
    # the share then fail at once instead of hanging whatever touches the mount later.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)

    fuse.fuse_python_api = (0, 2)
    never = threading.Event()

    class Share(fuse.Fuse):
        def getattr(self, path):
            if path == "/":
                attributes = fuse.Stat()
                attributes.st_mode = stat.S_IFDIR | 0o755
                attributes.st_nlink = 2
                now = int(time.time())
                attributes.st_atime = attributes.st_mtime = attributes.st_ctime = now
                return attributes
            # The server behind the share has stopped answering.
            never.wait()
            return -errno.EIO

        def readdir(self, path, offset):
            for name in [".", ".."] + (names if path == "/" else []):
                yield fuse.Direntry(name)

    share = Share(version="%prog " + fuse.__version__, usage="dead share",
                  dash_s_do="setsingle")
    # Foreground, so that the daemon's pid is the process that serves; threads, so that one hung
    # question does not hold up the answers about the root.
    share.parse(args=[mount, "-f", "-o", "fsname=deadshare,subtype=deadshare"], errex=1)
    share.multithreaded = True
    share.main()


if __name__ == "__main__":
    serve(sys.argv[1], sys.argv[2:])
