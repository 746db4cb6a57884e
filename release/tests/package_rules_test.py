#!/usr/bin/env python3
"""package_rules.py finds each fault it looks for: copies of the release package, each broken in
one way with msibuild, give exactly the finding expected of them, and the package itself none.

    package_rules_test.py --msi PACKAGE --files INSTALLED_FOLDER --file-version X.Y.Z.B
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

RULES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "package_rules.py")

# (what is broken, queries that break it, how its findings start (after "name.msi: "): every
# finding starts with one of them, and each of them starts a finding)
CASES = [
    ("a file as a component's key path",
     ["UPDATE `Component` SET `Attributes` = 256, `KeyPath` = 'EngineDll' "
      "WHERE `Component` = 'Engine'"],
     ["ICE38: component Engine installs to the user profile"]),
    ("a key path under HKLM",
     ["UPDATE `Registry` SET `Root` = 2 WHERE `Component_` = 'TrayComponent' AND `Name` = "
      "'TrayComponent'"],
     ["ICE38: component TrayComponent installs to the user profile; its key path"]),
    ("a shortcut's component keyed by a file",
     ["UPDATE `Component` SET `Attributes` = 256, `KeyPath` = 'TallowinExe' "
      "WHERE `Component` = 'StartMenuShortcut'"],
     ["ICE43: shortcut StartMenuShortcut is not advertised",
      "ICE38: component StartMenuShortcut installs to the user profile"]),
    ("a folder in the profile that is never removed",
     ["DELETE FROM `RemoveFile` WHERE `FileKey` = 'RemoveAssetsWindowsDir'"],
     ["ICE64: folder AssetsWindowsDir is in the user profile"]),
    ("files left in LocalAppData by a per-machine installation",
     ["DELETE FROM `InstallExecuteSequence` WHERE `Action` = 'InstallForAllUsers'"],
     ["ICE91: file TallowinExe goes into LocalAppDataFolder", "ICE91: file "]),
    ("a per-machine installation moved into LocalAppData",
     ["UPDATE `CustomAction` SET `Target` = '[LocalAppDataFolder]Tallowin\\' "
      "WHERE `Action` = 'InstallForAllUsers'"],
     ["ICE91: file TallowinExe goes into LocalAppDataFolder", "ICE91: file "]),
    ("the per-machine move made after the folders are resolved",
     ["UPDATE `InstallExecuteSequence` SET `Sequence` = 1100 "
      "WHERE `Action` = 'InstallForAllUsers'"],
     ["ICE91: file TallowinExe goes into LocalAppDataFolder", "ICE91: file "]),
    ("a 32-bit component",
     ["UPDATE `Component` SET `Attributes` = 4 WHERE `Component` = 'ToastActivator'"],
     ["64-bit: component ToastActivator lacks the 64-bit attribute"]),
    ("a binary without its version",
     ["UPDATE `File` SET `Version` = '' WHERE `File` = 'WindowDll'"],
     ["versions: window_component.dll's File row records ''"]),
    ("an upgrade that leaves the same version installed beside it",
     ["DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'",
      "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) "
      "VALUES ('{code}', '{version}', 1, 'WIX_UPGRADE_DETECTED')"],
     ["upgrade: no row replaces every installed version up to and including"]),
    ("the same version taken for a downgrade",
     ["DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_DOWNGRADE_DETECTED'",
      "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMin`, `Attributes`, `ActionProperty`) "
      "VALUES ('{code}', '{version}', 258, 'WIX_DOWNGRADE_DETECTED')"],
     ["upgrade: no row detects a version newer than"]),
]


def findings(msi, args):
    out = subprocess.run([sys.executable, RULES, "--msi", msi, "--files", args.files,
                          "--file-version", args.file_version], stdout=subprocess.PIPE,
                         timeout=120)
    lines = out.stdout.decode("utf-8").splitlines()[:-1]  # the last line is the count
    prefix = os.path.basename(msi) + ": "
    return out.returncode, [line[len(prefix):] for line in lines]


def property_value(msi, name):
    out = subprocess.run(["msiinfo", "export", msi, "Property"], stdout=subprocess.PIPE,
                         check=True, timeout=60).stdout.decode("utf-8")
    for line in out.replace("\r", "").split("\n")[3:]:
        key, _, value = line.partition("\t")
        if key == name:
            return value
    raise KeyError(name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--msi", required=True)
    parser.add_argument("--files", required=True)
    parser.add_argument("--file-version", required=True)
    args = parser.parse_args()
    failures = []
    code, found = findings(args.msi, args)
    if code != 0 or found:
        failures.append(f"the release package itself: exit {code}, {found}")
    fields = {"version": property_value(args.msi, "ProductVersion"),
              "code": property_value(args.msi, "UpgradeCode")}
    work = tempfile.mkdtemp(prefix="tallowin-package-rules-")
    try:
        for number, (what, queries, expected) in enumerate(CASES):
            broken = os.path.join(work, f"case{number}.msi")
            shutil.copyfile(args.msi, broken)
            for query in queries:
                subprocess.run(["msibuild", broken, "-q", query.format(**fields)], check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
            code, found = findings(broken, args)
            unexpected = [f for f in found if not f.startswith(tuple(expected))]
            missing = [e for e in expected if not any(f.startswith(e) for f in found)]
            if code != 1 or unexpected or missing:
                failures.append(f"{what}: exit {code}, missing {missing}, unexpected {unexpected}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print(failure)
    print(f"{len(CASES) + 1 - len(failures)} of {len(CASES) + 1} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
