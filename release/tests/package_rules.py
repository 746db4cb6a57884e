#!/usr/bin/env python3
"""The package's tables read as a packaging engineer's validation reads them (msitools' export).

    package_rules.py --msi PACKAGE --files INSTALLED_FOLDER --file-version X.Y.Z.B

Checks, each on the package's own rows:
  ICE38  a component installed under the user's profile has an HKCU registry value of its own as
         key path (a file key path would be shared by every user of the machine and does not
         roam);
  ICE43  a non-advertised shortcut's component has an HKCU registry value as key path;
  ICE64  every folder the package makes under the user's profile is removed again (listed in
         RemoveFile);
  ICE91  a per-machine installation (ALLUSERS=1) puts no file or shortcut into a per-user-only
         folder (one that does not follow ALLUSERS), with the folders the package itself moves
         for it (a directory set by a custom action conditioned on ALLUSERS before the folders
         are resolved); skipped only for a package that refuses ALLUSERS (a launch condition
         NOT ALLUSERS), since any other can be given ALLUSERS=1 on the command line;
  64-bit every component of an x64 package has msidbComponentAttributes64bit, so its registry
         values land in the 64-bit view the program itself reads;
  versions every binary's File row records the version in the binary's version information;
  upgrade a package of the same version (a rebuild, or a new build number: Windows Installer
         compares only the first three fields) replaces the installed one, an older one is
         refused.
Prints every finding; exits with 1 when there is one.
"""

import argparse
import os
import re
import struct
import subprocess
import sys

COMPONENT_64BIT = 0x100
COMPONENT_REGISTRY_KEY_PATH = 0x4
UPGRADE_ONLY_DETECT = 0x2
UPGRADE_MIN_INCLUSIVE = 0x100
UPGRADE_MAX_INCLUSIVE = 0x200
CUSTOM_ACTION_SET_PROPERTY = 51  # the low six bits of a custom action's type
# How a condition that holds for a per-machine installation is written.
PER_MACHINE_CONDITIONS = {"ALLUSERS", "ALLUSERS=1", 'ALLUSERS="1"'}
HKCU_ROOTS = ("1", "-1")  # -1 is HKCU in a per-user installation
# Folders inside the user's profile (those marked * do not follow ALLUSERS: ICE91's list).
PER_USER_ONLY = {"AppDataFolder", "FavoritesFolder", "NetHoodFolder", "PersonalFolder",
                 "PrintHoodFolder", "RecentFolder", "SendToFolder", "MyPicturesFolder",
                 "LocalAppDataFolder"}
PROFILE = PER_USER_ONLY | {"DesktopFolder", "ProgramMenuFolder", "StartMenuFolder",
                           "StartupFolder", "TemplateFolder", "AdminToolsFolder"}


def table(msi, name):
    """A table as a list of {column: text} (a null is ""); [] when the package has no such table."""
    out = subprocess.run(["msiinfo", "export", msi, name], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, timeout=60)
    if out.returncode != 0:
        return []
    lines = out.stdout.decode("utf-8").replace("\r", "").split("\n")
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]


def summary(msi):
    out = subprocess.run(["msiinfo", "suminfo", msi], stdout=subprocess.PIPE, check=True,
                         timeout=60).stdout.decode("utf-8")
    return dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)


def file_version(path):
    """The fixed file version of a Windows binary's version information, "a.b.c.d", or None."""
    with open(path, "rb") as f:
        return image_file_version(f.read())


def image_file_version(image):
    """The same for a binary's bytes."""
    at = image.find(b"\xbd\x04\xef\xfe")  # VS_FIXEDFILEINFO's signature
    if at < 0:
        return None
    ms, ls = struct.unpack_from("<II", image, at + 8)
    return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"


class Package:
    def __init__(self, msi):
        self.msi = msi
        self.summary = summary(msi)
        self.components = {r["Component"]: r for r in table(msi, "Component")}
        self.directories = {r["Directory"]: r for r in table(msi, "Directory")}
        self.registry = {r["Registry"]: r for r in table(msi, "Registry")}
        self.files = table(msi, "File")
        self.shortcuts = table(msi, "Shortcut")
        self.ini_files = table(msi, "IniFile")
        self.remove_file = table(msi, "RemoveFile")
        self.upgrade = table(msi, "Upgrade")
        self.features = {r["Feature"] for r in table(msi, "Feature")}
        self.properties = {r["Property"]: r["Value"] for r in table(msi, "Property")}
        self.launch_conditions = [r["Condition"] for r in table(msi, "LaunchCondition")]
        self.per_machine_moves = self.moved_for_all_users()

    def moved_for_all_users(self):
        """{directory: the folder property its per-machine place starts with}: the directories a
        per-machine installation sets before CostFinalize resolves the folders."""
        sequence = {r["Action"]: r for r in table(self.msi, "InstallExecuteSequence")}
        finalize = int(sequence.get("CostFinalize", {}).get("Sequence", "0") or 0)
        moved = {}
        for action in table(self.msi, "CustomAction"):
            step = sequence.get(action["Action"])
            if (int(action["Type"]) & 0x3F != CUSTOM_ACTION_SET_PROPERTY
                    or action["Source"] not in self.directories or step is None
                    or int(step["Sequence"]) >= finalize
                    or re.sub(r"\s", "", step["Condition"]) not in PER_MACHINE_CONDITIONS):
                continue
            start = re.match(r"\[(\w+)\]", action["Target"])
            moved[action["Source"]] = start.group(1) if start else None
        return moved

    def standard_folder(self, directory, per_machine=False):
        """The system folder a directory lies in (itself when it is one), or None; per_machine:
        with the package's own moves for a per-machine installation."""
        seen = set()
        while directory and directory not in seen:
            if per_machine and directory in self.per_machine_moves:
                folder = self.per_machine_moves[directory]
                return folder if folder in PROFILE else None
            if directory in PROFILE:
                return directory
            seen.add(directory)
            directory = self.directories.get(directory, {}).get("Directory_Parent", "")
        return None

    def in_profile(self, directory):
        return self.standard_folder(directory) is not None

    def hkcu_key_path_problem(self, name):
        """Why a component's key path is not an HKCU registry value of its own, or None."""
        component = self.components[name]
        if not int(component["Attributes"]) & COMPONENT_REGISTRY_KEY_PATH:
            return f"key path {component['KeyPath']!r} is not a registry value"
        value = self.registry.get(component["KeyPath"])
        if value is None:
            return f"key path {component['KeyPath']!r} is no row of the Registry table"
        if value["Root"] not in HKCU_ROOTS:
            return f"key path {value['Registry']!r} is not under HKCU"
        if value["Component_"] != name:
            return f"key path {value['Registry']!r} belongs to {value['Component_']!r}"
        return None

    def per_user_only(self):
        """True when the package refuses a per-machine installation (a launch condition NOT
        ALLUSERS). Any other package is installed per machine when given ALLUSERS=1."""
        return any(re.sub(r"\s+", " ", c.strip()) == "NOT ALLUSERS"
                   for c in self.launch_conditions)


def ice38(p):
    for name, component in p.components.items():
        if p.in_profile(component["Directory_"]):
            problem = p.hkcu_key_path_problem(name)
            if problem:
                yield f"ICE38: component {name} installs to the user profile; its {problem}"


def ice43(p):
    for shortcut in p.shortcuts:
        if shortcut["Target"] in p.features:
            continue  # advertised
        problem = p.hkcu_key_path_problem(shortcut["Component_"])
        if problem:
            yield (f"ICE43: shortcut {shortcut['Shortcut']} is not advertised; component "
                   f"{shortcut['Component_']}'s {problem}")


def ice64(p):
    removed = {row["DirProperty"] for row in p.remove_file if row["FileName"] == ""}
    for name in p.directories:
        if name in PROFILE or not p.in_profile(name):
            continue
        if name not in removed:
            yield f"ICE64: folder {name} is in the user profile but not in the RemoveFile table"


def ice91(p):
    if p.per_user_only():
        return  # never installed per machine
    placed = [("file", f["File"], p.components[f["Component_"]]["Directory_"]) for f in p.files]
    placed += [("shortcut", s["Shortcut"], s["Directory_"]) for s in p.shortcuts]
    placed += [("ini file", i["IniFile"], i["DirProperty"]) for i in p.ini_files]
    for kind, name, directory in placed:
        folder = p.standard_folder(directory, per_machine=True)
        if folder in PER_USER_ONLY:
            yield (f"ICE91: {kind} {name} goes into {folder}, which does not follow ALLUSERS: "
                   f"a per-machine installation leaves other users without it")


def sixty_four_bit(p):
    if not p.summary.get("Template", "").startswith(("x64", "Intel64", "Arm64")):
        yield f"64-bit: the package's platform is {p.summary.get('Template')!r}, not x64"
        return
    for name, component in p.components.items():
        if not int(component["Attributes"]) & COMPONENT_64BIT:
            yield f"64-bit: component {name} lacks the 64-bit attribute in an x64 package"


def file_versions(p, folder, expected):
    def path_of(directory):
        """A directory's path inside the installed folder (INSTALLDIR is the folder itself)."""
        if directory == "INSTALLDIR":
            return ""
        row = p.directories[directory]
        name = row["DefaultDir"].split(":")[0].split("|")[-1]
        return os.path.join(path_of(row["Directory_Parent"]), name)

    for row in p.files:
        name = row["FileName"].split("|")[-1]
        path = os.path.join(folder, path_of(p.components[row["Component_"]]["Directory_"]), name)
        actual = file_version(path)
        if actual is None:
            if row["Version"]:
                yield (f"versions: {name} has no version information but its row says "
                       f"{row['Version']}")
            continue
        if actual != expected:
            yield f"versions: {name}'s version information says {actual}, expected {expected}"
        if row["Version"] != actual:
            yield f"versions: {name}'s File row records {row['Version']!r}, the file is {actual}"


def upgrade(p):
    code, version = p.properties.get("UpgradeCode"), p.properties.get("ProductVersion")
    rows = [r for r in p.upgrade if r["UpgradeCode"] == code]
    replaced = [r for r in rows if not int(r["Attributes"]) & UPGRADE_ONLY_DETECT]
    refused = [r for r in rows if int(r["Attributes"]) & UPGRADE_ONLY_DETECT]
    if not any(r["VersionMin"] == "" and r["VersionMax"] == version
               and int(r["Attributes"]) & UPGRADE_MAX_INCLUSIVE for r in replaced):
        yield (f"upgrade: no row replaces every installed version up to and including {version} "
               f"(rows: {rows})")
    if not any(r["VersionMin"] == version and r["VersionMax"] == ""
               and not int(r["Attributes"]) & UPGRADE_MIN_INCLUSIVE
               and r["ActionProperty"] in p.properties.get("SecureCustomProperties", "").split(";")
               for r in refused):
        yield f"upgrade: no row detects a version newer than {version} (rows: {rows})"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--msi", required=True, action="append")
    parser.add_argument("--files", required=True, help="the installed folder the package holds")
    parser.add_argument("--file-version", required=True)
    args = parser.parse_args()
    findings = []
    for msi in args.msi:
        p = Package(msi)
        for rule in (ice38, ice43, ice64, ice91, sixty_four_bit, upgrade):
            findings += [f"{os.path.basename(msi)}: {f}" for f in rule(p)]
        findings += [f"{os.path.basename(msi)}: {f}"
                     for f in file_versions(p, args.files, args.file_version)]
    for finding in findings:
        print(finding)
    print(f"{len(findings)} findings in {len(args.msi)} package(s)")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
