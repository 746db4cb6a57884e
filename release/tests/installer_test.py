#!/usr/bin/env python3
"""The release under Wine: the installer installed, upgraded and removed silently in a fresh prefix,
per user and per machine, and the zip compared with what the installer installs.

    installer_test.py --release-dir DIR --version X.Y.Z --newer-dir DIR --newer-version X.Y.Z
                      --rebuilt-dir DIR --file-version X.Y.Z.B --read-shortcut read_shortcut.exe
                      [--keep]

One run, in order (each step builds on the one before):
  1. the package with AUTOSTART=1: files, Start-menu shortcut (target; name), the shortcut's
     identity in the package's MsiShortcutProperty table, the activator class, the Run value;
     the installed tallowin.exe starts, writes its settings, and ends on the session's end;
  2. the same version packaged again over it: replaced in place (one entry, the new package's),
     settings.json untouched, Run kept;
     the newer package over it, no options: version changed, settings.json untouched, Run kept;
  3. the older package over the newer: refused, the newer stays;
  4. removal: nothing of the program is left in the prefix's files or registry but settings.json;
  5. installed without the option: no Run value; an upgrade with AUTOSTART=0 removes it;
  6. the installer's window: cancelled, nothing installed; its checkbox ticked, the Run value;
     an upgrade through it keeps the option (the checkbox starts ticked);
  7. per machine with ALLUSERS=1 and AUTOSTART=1 (Wine runs every program as an administrator):
     files in Program Files, the all-users shortcut, the Run value and the activator class under
     HKLM, nothing per user; the installed program starts (and from the HKLM Run value) and
     leaves the per-machine registration alone (no class or shortcut of the user's own); an
     upgrade keeps start at sign-in; removal leaves nothing but the user's settings.json, as it
     was.
Wine's shell keeps no property store in a shortcut, so the shortcut's AppUserModelID and
activator class are read from the package's table, not from the installed shortcut; Wine's
Windows Installer has no Restart Manager, so a running copy is ended with the session's end
messages (wineboot --end-session), as the Restart Manager would ask it to end.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))

from desktop import Desktop, Program, TestFailure, check, wait_for  # noqa: E402
import tallowin_ui as ui  # noqa: E402
from package_rules import image_file_version as file_version  # noqa: E402

SHORTCUT_NAME = "ヴェルカノ.lnk"
APP_ID = "Tallowin.Tallowin"
ACTIVATOR = "{52F4A9D1-2568-4566-842A-CFBA74D25395}"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
CLASS_KEY = "HKCU\\Software\\Classes\\CLSID\\" + ACTIVATOR
MACHINE_RUN_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Run"
MACHINE_CLASS_KEY = "HKLM\\Software\\Classes\\CLSID\\" + ACTIVATOR
UNINSTALL_KEYS = [r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall",
                  r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"]
# The exit codes of msiexec that matter here, as a Linux process sees them (the low byte).
SUCCESS, USER_EXIT, INSTALL_FAILURE = 0, 1602 & 0xFF, 1603 & 0xFF


def windows_path(unix_path):
    """A Linux path as Wine's Z: drive sees it."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def tree(root):
    """Every file below root, as relative path -> bytes."""
    found = {}
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root).replace(os.sep, "/")] = f.read()
    return found


def paths(root):
    """Every file below root, as relative paths."""
    return {os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
            for folder, _, files in os.walk(root) for name in files}


class Installer:
    """The prefix, the packages, and what the installer leaves in the prefix."""

    def __init__(self, desktop, args, work):
        self.d = desktop
        self.args = args
        self.work = work
        self.runs = 0
        profile = os.path.dirname(desktop.local_app_data)
        self.user = os.path.basename(os.path.dirname(profile))
        self.install_dir = os.path.join(desktop.local_app_data, "Programs", "Tallowin")
        self.exe = f"C:\\users\\{self.user}\\AppData\\Local\\Programs\\Tallowin\\tallowin.exe"
        self.start_menu = os.path.join(profile, "Roaming", "Microsoft", "Windows", "Start Menu",
                                       "Programs")

    def shot(self, name):
        """Keeps a screenshot in the work folder (kept when the test fails)."""
        self.d.screenshot().save(os.path.join(self.work, name + ".ppm"))

    def package(self, which):
        if which == "older":
            return os.path.join(self.args.release_dir, f"Tallowin-{self.args.version}.msi")
        if which == "rebuilt":
            return os.path.join(self.args.rebuilt_dir, f"Tallowin-{self.args.version}.msi")
        return os.path.join(self.args.newer_dir, f"Tallowin-{self.args.newer_version}.msi")

    def msiexec(self, *argv):
        """Runs msiexec silently with a log; returns its exit code."""
        self.runs += 1
        log = os.path.join(self.work, f"msiexec-{self.runs}.log")
        command = ["wine", "msiexec", *argv, "/qn", "/l*v", windows_path(log)]
        print("   ", " ".join(command[1:]), flush=True)
        result = subprocess.run(command, env=self.d.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        return result.returncode

    def install(self, which, *properties, expect=SUCCESS):
        code = self.msiexec("/i", windows_path(self.package(which)), *properties)
        check(code == expect, f"installing the {which} package {properties} ended with {code}, "
                              f"expected {expect} (log: {self.work})")

    def remove(self, which):
        code = self.msiexec("/x", windows_path(self.package(which)))
        check(code == SUCCESS, f"removing ended with {code} (log: {self.work})")

    def reg_value(self, key, name=None):
        """A REG_SZ value (None for the key's default), or None when it is not there."""
        argv = ["wine", "reg", "query", key] + (["/v", name] if name else ["/ve"])
        out = subprocess.run(argv, env=self.d.env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
        if out.returncode != 0:
            return None
        for line in out.stdout.decode("utf-8", "replace").splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) == 3 and parts[1] == "REG_SZ":
                return parts[2]
        return None

    def key_exists(self, key):
        return subprocess.run(["wine", "reg", "query", key], env=self.d.env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=60).returncode == 0

    def registry_text(self):
        """HKCU and HKLM as exported by reg, lower-cased."""
        text = ""
        for hive in ("HKCU", "HKLM"):
            path = os.path.join(self.work, f"{hive}.reg")
            subprocess.run(["wine", "reg", "export", hive, windows_path(path), "/y"],
                           env=self.d.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=120, check=True)
            with open(path, "rb") as f:
                raw = f.read()
            text += raw.decode("utf-16" if raw[:2] == b"\xff\xfe" else "utf-8", "replace")
            os.remove(path)
        return text.lower()

    def entries(self, roots=UNINSTALL_KEYS):
        """The product's entries in Apps (either hive), as {product code: DisplayVersion}."""
        found = {}
        for root in roots:
            out = subprocess.run(["wine", "reg", "query", root, "/s"], env=self.d.env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, timeout=60)
            key, entry = None, {}
            for line in out.stdout.decode("utf-8", "replace").splitlines() + ["HKEY_"]:
                if line.startswith("HKEY_"):
                    if entry.get("DisplayName") == "Tallowin":
                        found[key.rsplit("\\", 1)[-1].upper()] = entry.get("DisplayVersion")
                    key, entry = line.strip(), {}
                    continue
                parts = line.strip().split(None, 2)
                if key is not None and len(parts) == 3:
                    entry[parts[0]] = parts[2]
        return found

    def installed_version(self):
        """DisplayVersion of the product's only entry in Apps, or None when there is none."""
        entries = self.entries()
        check(len(entries) <= 1, f"more than one entry in Apps: {entries}")
        return next(iter(entries.values()), None)

    def run_value(self):
        return self.reg_value(RUN_KEY, "Tallowin")

    def shortcut(self):
        return os.path.join(self.start_menu, SHORTCUT_NAME)

    def read_shortcut(self, path=None):
        """(target, AppUserModelID, activator) as the program reads its shortcut."""
        # A copy under a plain name: the tool's argument then needs no code page.
        copy = os.path.join(self.work, "shortcut.lnk")
        shutil.copyfile(path or self.shortcut(), copy)
        out = subprocess.run(["wine", self.args.read_shortcut, windows_path(copy)],
                             env=self.d.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, timeout=60)
        check(out.returncode == 0, "the shell could not read the installed shortcut")
        lines = out.stdout.decode("utf-8").replace("\r", "").split("\n")
        return tuple(lines[:3])


def product_code(msi):
    rows = [row for row in msi_table(msi, "Property") if row[0] == "ProductCode"]
    return rows[0][1].upper()


def msi_table(msi, table):
    """A table of the package as rows of texts (msitools' export)."""
    out = subprocess.run(["msiinfo", "export", msi, table], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, check=True, timeout=60).stdout
    lines = out.decode("utf-8").replace("\r", "").split("\n")
    return [line.split("\t") for line in lines[3:] if line]


def check_package_tables(inst):
    """What the installed shortcut should carry and Wine cannot keep: the package's own rows."""
    for which in ("older", "newer"):
        msi = inst.package(which)
        properties = {(row[1], row[2], row[3]) for row in msi_table(msi, "MsiShortcutProperty")}
        expected = {("StartMenuShortcut", "System.AppUserModel.ID", APP_ID),
                    ("StartMenuShortcut", "System.AppUserModel.ToastActivatorCLSID", ACTIVATOR)}
        check(properties == expected, f"{which} package's shortcut properties: {properties}")
        shortcut = [row for row in msi_table(msi, "Shortcut") if row[0] == "StartMenuShortcut"]
        check(len(shortcut) == 1 and shortcut[0][2].endswith("|ヴェルカノ")
              and shortcut[0][4] == "[#TallowinExe]", f"{which} package's shortcut: {shortcut}")


def check_zip_and_versions(inst, installed):
    """The zip holds exactly the installed folder; every program file carries the version."""
    name = f"Tallowin-{inst.args.version}"
    with zipfile.ZipFile(os.path.join(inst.args.release_dir, name + ".zip")) as z:
        zipped = {}
        for entry in z.infolist():
            if entry.is_dir():
                continue
            check(entry.filename.startswith(name + "/"), f"zip entry outside {name}/: "
                                                         f"{entry.filename}")
            zipped[entry.filename[len(name) + 1:]] = z.read(entry)
    check(sorted(zipped) == sorted(installed),
          f"zip holds {sorted(zipped)}, the installer installed {sorted(installed)}")
    for path, data in installed.items():
        check(zipped[path] == data, f"{path} differs between the zip and the installed folder")
    binaries = [p for p in installed if p.endswith((".exe", ".dll", ".so"))]
    check(len(binaries) == 7, f"expected the program and six libraries, found {binaries}")
    for path in binaries:
        version = file_version(installed[path])
        check(version == inst.args.file_version,
              f"{path} has file version {version}, expected {inst.args.file_version}")


def running_copies(desktop):
    """The process ids of tallowin.exe running in the test's prefix."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                command = f.read()
            with open(f"/proc/{pid}/environ", "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        if b"tallowin.exe" in command and \
                b"WINEPREFIX=" + desktop.prefix.encode() in environment:
            found.append(int(pid))
    return found


def end_session(desktop):
    """Ends the session's programs as Windows does at sign-out: WM_QUERYENDSESSION and
    WM_ENDSESSION to their windows (what the Restart Manager also sends a program whose files an
    installer must replace)."""
    subprocess.run(["wine", "wineboot", "--end-session", "--shutdown"], env=desktop.env,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120)


def start_and_end_politely(inst, exe=None):
    """The installed tallowin.exe (exe, or the per-user one) runs when started as the shortcut starts it (its first pass
    writes the settings) and at sign-in through the Run value, and ends with 0 when the session
    ends."""
    d = inst.d
    log = os.path.join(inst.work, "tallowin.log")
    earlier = os.path.getsize(log) if os.path.exists(log) else 0
    program = Program(d, exe or inst.exe, log, debug_output=True)
    try:
        wait_for("the installed program's main window", lambda: ui.main_window_shown(d), 60)
        wait_for("the first pass to write settings.json",
                 lambda: os.path.isfile(d.settings_file), 60)
        check(program.running(), "the installed program ended by itself")
        # An upgrade that has the Restart Manager end it starts it again: the program asks for
        # that once it is the copy that stays (Wine keeps the request but never acts on it).
        with open(log, "rb") as f:
            f.seek(earlier)
            registrations = f.read().count(b"registered to start again after an upgrade")
        check(registrations == 1,
              f"the installed program asked {registrations} times to start again after an "
              "upgrade, expected once")
        end_session(d)
        code = program.wait_exit(60)
        check(code == 0, f"the program ended the session with exit code {code:#x}, expected 0")
    finally:
        program.kill()
    # Wine's start of a session runs the current user's Run values, as a sign-in does.
    d.wine(["wine", "wineboot"])
    wait_for("the program started from the Run value", lambda: running_copies(d), 60)
    wait_for("its main window", lambda: ui.main_window_shown(d), 60)
    end_session(d)
    wait_for("the program to end with the session", lambda: not running_copies(d), 60)


def through_the_window(inst, which, keys):
    """Runs a package with its window: the keys go to its first dialog (its checkbox has the
    focus, Return installs, Escape cancels), Return closes the closing dialog. Returns msiexec's
    exit code."""
    d = inst.d
    process = subprocess.Popen(["wine", "msiexec", "/i", windows_path(inst.package(which))],
                               env=d.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        def dialogs():
            return d.viewable(lambda w: w.program == "msiexec.exe" and w.height > 100)

        first = wait_for("the installer's window", dialogs, 60)[0]
        wait_for("its pixels on the screen", lambda: not ui.unflushed(d.screenshot(), first),
                 10)
        inst.shot("installer-window")
        for key in keys:
            d.key(key)
        closing = wait_for("the installer's closing dialog",
                           lambda: [w for w in dialogs() if w.height != first.height], 120)[0]
        wait_for("its pixels on the screen",
                 lambda: not ui.unflushed(d.screenshot(), closing), 10)
        inst.shot("installer-end")
        d.key("Return")
        return process.wait(60)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait(30)


def per_machine(inst, installed):
    """Step 7: the package per machine, after the per-user one has gone."""
    d, args = inst.d, inst.args
    machine_dir = os.path.join(d.drive_c(), "Program Files", "Tallowin")
    machine_exe = "C:\\Program Files\\Tallowin\\tallowin.exe"
    quoted = f'"{machine_exe}"'
    machine_shortcut = os.path.join(d.drive_c(), "ProgramData", "Microsoft", "Windows",
                                    "Start Menu", "Programs", SHORTCUT_NAME)
    with open(d.settings_file, "rb") as f:
        settings = f.read()
    registry_before = inst.registry_text()
    files_before = paths(d.drive_c())

    inst.install("older", "ALLUSERS=1", "AUTOSTART=1")
    check(sorted(tree(machine_dir)) == sorted(installed),
          f"Program Files holds {sorted(tree(machine_dir))}, expected {sorted(installed)}")
    check(not os.path.exists(inst.install_dir), f"per machine, {inst.install_dir} was made")
    check(os.path.isfile(machine_shortcut), f"no {SHORTCUT_NAME} in the all-users Start menu")
    check(not os.path.exists(inst.shortcut()), "per machine, the user got a shortcut")
    target, _, _ = inst.read_shortcut(machine_shortcut)
    check(target.lower() == machine_exe.lower(), f"the all-users shortcut starts {target!r}")
    run_value = inst.reg_value(MACHINE_RUN_KEY, "Tallowin")
    check(run_value == quoted, f"HKLM Run value {run_value!r}, expected {quoted!r}")
    check(inst.run_value() is None, "per machine, an HKCU Run value")
    server = inst.reg_value(MACHINE_CLASS_KEY + r"\LocalServer32")
    check(server == quoted, f"HKLM activator server {server!r}, expected {quoted!r}")
    check(not inst.key_exists(CLASS_KEY), "per machine, the class was registered under HKCU")
    check(not inst.key_exists(r"HKCU\Software\Tallowin"), "per machine, a key under HKCU")
    # Deployment tools install as SYSTEM, whose profile no user sees: nothing may land in the
    # installing account's profile.
    profile = f"users/{inst.user}/"
    in_profile = {p for p in paths(d.drive_c()) - files_before
                  if p.startswith(profile) and not p.startswith(profile + "AppData/Local/Temp/")}
    check(not in_profile, f"per machine, the install wrote into the user's profile: "
          f"{sorted(in_profile)}")
    machine_entries = inst.entries([UNINSTALL_KEYS[1]])
    check(list(machine_entries.values()) == [args.version] and inst.installed_version(),
          f"per machine, Apps lists {inst.entries()} (HKLM: {machine_entries})")

    # The program started from the per-machine installation, and at sign-in from HKLM's Run.
    start_and_end_politely(inst, machine_exe)
    check(not inst.key_exists(CLASS_KEY),
          "the program registered the class for the user over the per-machine registration")
    check(not os.path.exists(inst.shortcut()),
          "the program made a shortcut of the user's own beside the all-users one")
    with open(d.settings_file, "rb") as f:
        settings = f.read()

    inst.install("newer", "ALLUSERS=1")
    check(inst.installed_version() == args.newer_version,
          f"per machine, version after the upgrade {inst.installed_version()!r}")
    check(sorted(tree(machine_dir)) == sorted(installed), "the upgrade changed the files")
    check(inst.reg_value(MACHINE_RUN_KEY, "Tallowin") == quoted,
          "the per-machine upgrade dropped start at sign-in")
    with open(d.settings_file, "rb") as f:
        check(f.read() == settings, "the per-machine upgrade changed settings.json")

    inst.remove("newer")
    check(not os.path.exists(machine_dir), f"{machine_dir} is still there")
    check(not os.path.exists(machine_shortcut), "the all-users shortcut is still there")
    check(inst.reg_value(MACHINE_RUN_KEY, "Tallowin") is None, "the HKLM Run value is still there")
    check(not inst.key_exists(MACHINE_CLASS_KEY), "the class is still registered under HKLM")
    check(not inst.key_exists(r"HKLM\Software\Tallowin"), "the installer's HKLM key is still there")
    check(inst.installed_version() is None, "the product is still listed")
    with open(d.settings_file, "rb") as f:
        check(f.read() == settings, "the per-machine removal changed settings.json")
    settings_dir = os.path.relpath(d.settings_dir, d.drive_c()).replace(os.sep, "/") + "/"
    noise = ("windows/temp/", f"users/{inst.user}/AppData/Local/Temp/", "windows/Installer/")
    left = {p for p in paths(d.drive_c()) - files_before
            if not p.startswith(settings_dir) and not p.startswith(noise)}
    check(not left, f"files left behind: {sorted(left)}")
    registry_after = inst.registry_text()
    for trace in ("tallowin", ACTIVATOR.lower().strip("{}")):
        check(registry_before.count(trace) == registry_after.count(trace),
              f"the registry still mentions {trace!r}")


def run(args, work):
    d = Desktop(work, print)
    try:
        d.start()
        # Wine would mirror the Start-menu shortcut into this machine's own menus.
        d.env["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winemenubuilder.exe=d"
        # The installer's window asks for Windows' Japanese UI face; Wine has none of its own.
        d.wine(["wine", "reg", "add",
                r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes",
                "/v", "Yu Gothic UI", "/d", "Noto Sans CJK JP", "/f"])
        inst = Installer(d, args, work)
        programs_before = os.path.isdir(os.path.dirname(inst.install_dir))
        registry_before = inst.registry_text()
        files_before = paths(d.drive_c())
        check_package_tables(inst)

        print("1. install with AUTOSTART=1", flush=True)
        inst.install("older", "AUTOSTART=1")
        installed = tree(inst.install_dir)
        check_zip_and_versions(inst, installed)
        check(os.path.isfile(inst.shortcut()),
              f"no {SHORTCUT_NAME} in the Start menu: {os.listdir(inst.start_menu)}")
        target, _, _ = inst.read_shortcut()
        check(target.lower() == inst.exe.lower(), f"the shortcut starts {target!r}")
        quoted = f'"{inst.exe}"'
        check(inst.run_value() == quoted, f"Run value {inst.run_value()!r}, expected {quoted!r}")
        server = inst.reg_value(CLASS_KEY + r"\LocalServer32")
        check(server == quoted, f"activator server {server!r}, expected {quoted!r}")
        check(inst.installed_version() == args.version,
              f"installed version {inst.installed_version()!r}, expected {args.version}")
        start_and_end_politely(inst)
        with open(d.settings_file, "rb") as f:
            settings = f.read()

        print("2. the same version packaged again over it, then the newer package", flush=True)
        rebuilt = inst.package("rebuilt")
        check(product_code(rebuilt) != product_code(inst.package("older")),
              "the rebuilt package has the same product code as the first")
        inst.install("rebuilt")
        entries = inst.entries()
        check(entries == {product_code(rebuilt): args.version},
              f"after the rebuilt package, Apps lists {entries}, expected only "
              f"{product_code(rebuilt)} {args.version}")
        # Its files, the same build stripped again, may differ from the first package's (the
        # linker's time stamp): they must be the rebuilt package's own.
        rebuilt_files = tree(os.path.join(args.rebuilt_dir, f"Tallowin-{args.version}"))
        check(tree(inst.install_dir) == rebuilt_files,
              "the rebuilt package's files did not replace the installed ones")
        with open(d.settings_file, "rb") as f:
            check(f.read() == settings, "the rebuilt package changed settings.json")
        check(inst.run_value() == quoted, "the rebuilt package dropped start at sign-in")
        check(os.path.isfile(inst.shortcut()), "the rebuilt package lost the shortcut")
        inst.install("newer")
        check(inst.installed_version() == args.newer_version,
              f"version after the upgrade {inst.installed_version()!r}")
        check(sorted(tree(inst.install_dir)) == sorted(installed), "the upgrade changed the files")
        with open(d.settings_file, "rb") as f:
            check(f.read() == settings, "the upgrade changed settings.json")
        check(inst.run_value() == quoted, "the upgrade dropped start at sign-in")
        check(os.path.isfile(inst.shortcut()), "the upgrade lost the shortcut")

        print("3. the older package over the newer one is refused", flush=True)
        inst.install("older", expect=INSTALL_FAILURE)
        check(inst.installed_version() == args.newer_version, "the older package replaced the newer")

        print("4. removal", flush=True)
        inst.remove("newer")
        check(not os.path.exists(inst.install_dir), f"{inst.install_dir} is still there")
        # %LOCALAPPDATA%\Programs is every per-user program's; Wine's installer leaves it even
        # when empty (Windows removes it then), never with anything in it.
        programs = os.path.dirname(inst.install_dir)
        left_in_programs = os.listdir(programs) if os.path.isdir(programs) else []
        check(programs_before or not left_in_programs,
              f"left in the Programs folder: {left_in_programs}")
        check(not os.path.exists(inst.shortcut()), "the shortcut is still there")
        check(inst.run_value() is None, "the Run value is still there")
        check(not inst.key_exists(CLASS_KEY), "the activator class is still registered")
        check(not inst.key_exists(r"HKCU\Software\Tallowin"), "the installer's key is still there")
        check(inst.installed_version() is None, "the product is still listed")
        with open(d.settings_file, "rb") as f:
            check(f.read() == settings, "removal changed settings.json")
        left = paths(d.drive_c()) - files_before
        settings_dir = os.path.relpath(d.settings_dir, d.drive_c()).replace(os.sep, "/") + "/"
        # Wine's own traces of having run programs: temporary files and its caches.
        noise = ("windows/temp/", f"users/{inst.user}/AppData/Local/Temp/",
                 "windows/Installer/")
        left = {p for p in left if not p.startswith(settings_dir) and not p.startswith(noise)}
        check(not left, f"files left behind: {sorted(left)}")
        registry_after = inst.registry_text()
        for trace in ("tallowin", ACTIVATOR.lower().strip("{}")):
            check(registry_before.count(trace) == registry_after.count(trace),
                  f"the registry still mentions {trace!r}")

        print("5. start at sign-in off", flush=True)
        inst.install("older")
        check(inst.run_value() is None, "installed without AUTOSTART: there is a Run value")
        check(os.path.isfile(inst.shortcut()), "installed without AUTOSTART: no shortcut")
        inst.remove("older")
        inst.install("older", "AUTOSTART=1")
        inst.install("newer", "AUTOSTART=0")
        check(inst.run_value() is None, "upgraded with AUTOSTART=0: the Run value stayed")

        print("6. the installer's window: cancelled, checkbox ticked, upgrade", flush=True)
        inst.remove("newer")
        code = through_the_window(inst, "older", ["Escape"])
        check(code == USER_EXIT, f"cancelling ended with {code}, expected {USER_EXIT}")
        check(inst.installed_version() is None and not os.path.exists(inst.install_dir),
              "cancelling installed something")
        code = through_the_window(inst, "older", ["space", "Return"])
        check(code == SUCCESS, f"installing through the window ended with {code}")
        check(inst.installed_version() == args.version, "the window installed nothing")
        check(inst.run_value() == quoted, "the ticked checkbox gave no Run value")
        # An upgrade's checkbox starts as the installed version had it.
        code = through_the_window(inst, "newer", ["Return"])
        check(code == SUCCESS, f"upgrading through the window ended with {code}")
        check(inst.installed_version() == args.newer_version, "the window upgraded nothing")
        check(inst.run_value() == quoted, "the upgrade through the window dropped the Run value")

        print("7. per machine: install with ALLUSERS=1 AUTOSTART=1, start, upgrade, removal",
              flush=True)
        inst.remove("newer")
        check(inst.installed_version() is None, "the per-user product is still listed")
        per_machine(inst, installed)
    finally:
        d.stop()


def main():
    parser = argparse.ArgumentParser()
    for option in ("--release-dir", "--version", "--newer-dir", "--newer-version",
                   "--rebuilt-dir", "--file-version", "--read-shortcut"):
        parser.add_argument(option, required=True)
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    # File names and arguments with Japanese in them, the same to Wine and to these checks.
    os.environ["LC_ALL"] = "C.UTF-8"
    work = tempfile.mkdtemp(prefix="tallowin-installer-")
    started = time.monotonic()
    try:
        run(args, work)
    except (TestFailure, subprocess.SubprocessError, OSError):
        traceback.print_exc()
        print(f"FAILED after {time.monotonic() - started:.0f} s; the work folder stays: {work}")
        return 1
    print(f"passed in {time.monotonic() - started:.0f} s")
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
