#!/usr/bin/env python3
"""Tests of the whole installed program under Wine, driven as a user would drive it.

    e2e/run_e2e.py <install-dir> [--only NAME ...] [--keep] [--work-dir DIR] [--uia-walker EXE]

Starts its own virtual X server and a fresh Wine prefix (so the prefix's LOCALAPPDATA is a
temporary folder: Wine sets that variable from the prefix's profile, whatever the environment
says), runs each test against <install-dir>/tallowin.exe inside a Wine virtual desktop, and tears
everything down again. Prints one line per test and "N passed, M failed"; exits non-zero on any
failure. Screenshots and the program's output of a failed test stay in the work folder, which is
then kept and named.
"""

import argparse
import datetime
import json
import os
import shutil
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import Desktop, Program, TestFailure, check, wait_for, make_work_dir  # noqa: E402
from dead_share import DeadShare  # noqa: E402
import tallowin_ui as ui  # noqa: E402

DEFAULTS = b'{"interval":10,"sound":true,"targets":[]}'


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def set_file_time(path, local_moment):
    """Sets the file's modification time to a local wall-clock moment, exactly to the
    millisecond; returns the moment."""
    ns = int(local_moment.timestamp()) * 1_000_000_000 + local_moment.microsecond * 1000
    os.utime(path, ns=(ns, ns))
    return local_moment


def file_time_text(moment):
    """A file time as the settings file writes it: local wall-clock time with milliseconds."""
    return moment.strftime("%Y-%m-%dT%H:%M:%S.") + f"{moment.microsecond // 1000:03d}"


def put_file(path, data, local_moment):
    """Writes a file for the program to watch, with its modification time set to a local
    wall-clock moment; returns what the settings file says of it once saved: (modified, size)."""
    write(path, data)
    set_file_time(path, local_moment)
    return file_time_text(local_moment), len(data)


def saved_targets(desktop):
    """The watched files in the settings file, by path."""
    try:
        return {t["path"]: t for t in json.loads(read(desktop.settings_file))["targets"]}
    except (TypeError, ValueError, KeyError):
        return None  # not written yet, or between the steps of a write


def saved_stamp(desktop, path):
    """What the settings file holds of a watched file: (modified, size), None where nothing."""
    entry = (saved_targets(desktop) or {}).get(path, {})
    return entry.get("modified"), entry.get("size")


def watch_settings(interval, paths):
    """A settings file that watches these files (Windows paths) and has not checked them yet."""
    return json.dumps({"interval": interval, "sound": False,
                       "targets": [{"path": p} for p in paths]}, separators=(",", ":")).encode()


def hide_with_alt_f4(ctx, client):
    """Closes the main window as a user does (focus it, Alt+F4): it is only hidden."""
    d = ctx.desktop
    # The middle of the header holds nothing that reacts to a click.
    x0, y0, x1, y1 = client.header
    d.click((x0 + x1) // 2, (y0 + y1) // 2)
    d.key("alt+F4")
    wait_for("the main window to be hidden", lambda: ui.main_window_hidden(d), 10)
    check(ctx.program.running(), "closing the window ended the program")


def add_with_file_dialog(ctx, client, path):
    """Adds a file to the watch list as a user does: ファイル追加, the file's path typed into the
    system's open-file dialog, Return."""
    d = ctx.desktop
    row = (client.left, client.top + ui.HEADER_HEIGHT, client.right, client.list_area[1])
    # ファイル追加 is the filled button that starts the action row; the outlined buttons after it
    # have text of the same colour, so the row's first such pixels are its left end.
    found = d.screenshot().bounds(row, lambda p: p == ui.PRIMARY)
    check(found is not None, "no ファイル追加 button in the action row")
    d.click(found[0] + 16, (found[1] + found[3]) // 2)
    # The dialog is a window of the program without a title of its own in the X tree.
    dialog = lambda: d.viewable(  # noqa: E731
        lambda w: w.program == "tallowin.exe" and w.name is None and w.height > 200)
    box = wait_for("the open-file dialog", dialog, 20)[0]
    wait_for("the dialog's pixels on the screen", lambda: not ui.unflushed(d.screenshot(), box), 10)
    # A message box the dialog raises over a path it refuses: any other window of the program.
    refusal = lambda: d.viewable(  # noqa: E731
        lambda w: w.program == "tallowin.exe" and w.name != ui.TITLE and w.wid != box.wid)
    # The file name field has the focus. On a loaded machine the first keystrokes typed into a
    # dialog that has just appeared can be lost (seen in CI: the path's drive letter missing);
    # the dialog then refuses the mangled path with a message box, and the path is typed again
    # as a user would.
    for attempt in range(3):
        d.xdotool("type", "--delay", "30", path)
        ctx.shot("file-dialog")
        d.key("Return")
        outcome = wait_for("the open-file dialog to close",
                           lambda: "closed" if not dialog() else "refused" if refusal() else None,
                           10)
        if outcome == "closed":
            return
        check(attempt < 2, f"the open-file dialog refused {path} three times")
        d.key("Return")
        wait_for("the dialog's message box to close", lambda: not refusal(), 10)
        # Back in the file name field: select what it holds so the next typing replaces it.
        d.key("End", "shift+Home")


def balloon_come_and_gone(desktop):
    """Waits for the balloon of a change just saved to show and go away again: Wine shows it
    over the notification area, where it would cover the tray menu."""
    wait_for("the change's balloon", lambda: ui.balloons(desktop), 10)
    wait_for("the balloon to go away", lambda: not ui.balloons(desktop), 30)


def hand_over(ctx):
    """Starts tallowin.exe a second time: it must end at once with 0 and bring the running
    copy's window back; returns the window and its client area."""
    d = ctx.desktop
    later = ctx.start_again()
    # How long to wait for the second start to end: Wine's own start-up is most of it.
    code = later.wait_exit(20)
    check(code == 0, f"the second start ended with exit code {code:#x}, expected 0")
    window = wait_for("the running copy's window to be shown again",
                      lambda: ui.main_window_shown(d), 10)
    check(ctx.program.running(), "the running copy ended")
    mains = [w for w in d.windows() if w.name == ui.TITLE and w.program == "tallowin.exe"]
    check(len(mains) == 1, f"{len(mains)} main windows after the second start: {mains}")
    wait_for("the window's pixels on the screen",
             lambda: not ui.unflushed(d.screenshot(), window), 10)
    wait_for("the application's frame in the window",
             lambda: ui.header_drawn(d.screenshot(), window), 10)
    client = ui.find_client(d.screenshot(), window)
    icons = wait_for("the tray icon", lambda: ui.tray_icons(d), 10)
    check(len(icons) == 1, f"the notification area shows {len(icons)} icons, expected 1")
    return window, client


class Context:
    def __init__(self, desktop, install_dir, work_dir, name, uia_walker=None):
        self.desktop = desktop
        self.uia_walker = uia_walker
        self.exe = os.path.join(install_dir, "tallowin.exe")
        self.dir = os.path.join(work_dir, name)
        os.makedirs(self.dir, exist_ok=True)
        self.program = None
        self.later_starts = []
        self.shots = 0

    def start(self):
        self.program = Program(self.desktop, self.exe, os.path.join(self.dir, "program.log"))
        return self.program

    def start_again(self):
        """Starts tallowin.exe once more while the first program runs; returns that start."""
        later = Program(self.desktop, self.exe,
                        os.path.join(self.dir, f"start-{len(self.later_starts) + 2}.log"))
        self.later_starts.append(later)
        return later

    def shot(self, label, image=None):
        self.shots += 1
        (image or self.desktop.screenshot()).save(os.path.join(self.dir, f"{self.shots:02d}-{label}.ppm"))

    def shown_window(self):
        """Waits for the main window to be shown and finds its client area."""
        window = wait_for("the main window to be shown", lambda: ui.main_window_shown(self.desktop),
                          60, step=0.02)
        wait_for("the window's pixels on the screen",
                 lambda: not ui.unflushed(self.desktop.screenshot(), window), 10)
        wait_for("the application's frame in the window",
                 lambda: ui.header_drawn(self.desktop.screenshot(), window), 10)
        return window, ui.find_client(self.desktop.screenshot(), window)

    def settled(self, bound=30):
        """Waits until the first pass has written the settings file; returns its bytes."""
        return wait_for("the settings file", lambda: read(self.desktop.settings_file), bound)

    def quit(self):
        """Ends the program through the tray menu, as a user does; returns its exit code."""
        ui.choose_from_tray(self.desktop, "終了")
        return self.program.wait_exit(30)

    def finish(self):
        for later in self.later_starts:
            later.kill()
        if self.program is not None:
            if self.program.running():
                try:
                    self.quit()
                except Exception:
                    pass  # the test has failed already; the program is killed below
            self.program.kill()


# -- the tests --------------------------------------------------------------------------------

def test_first_start(ctx):
    """No settings file: the window is shown only with its first frame drawn, with the defaults
    (monitoring on, empty list), and the first pass writes the default settings exactly."""
    d = ctx.desktop
    check(read(d.settings_file) is None, "a settings file exists before the first start")
    ctx.start()
    # From the moment the window is mapped, the first picture of it that Wine has put on the screen
    # must already be the engine's first frame. (Wine maps a new window's X window before it
    # copies the window's pixels there: until then the client area is plain black, which says
    # nothing about the program and is skipped.)
    window = wait_for("the main window to be shown", lambda: ui.main_window_shown(d), 60,
                      step=0.01)

    def first_picture():
        image = d.screenshot()
        return None if ui.unflushed(image, window) else image

    image = wait_for("the window's first picture", first_picture, 10, step=0.01)
    ctx.shot("first-frame", image)
    client = ui.find_client(image, window)
    check(ui.chip(image, client) == "green",
          f"first frame: the status chip's dot is {ui.chip(image, client)}, expected green")
    middle, above = ui.empty_list_text(image, client)
    check(middle > 150 and above == 0,
          f"first frame: no centred empty-list text (ink in the middle {middle} px, above {above})")
    written = ctx.settled()
    check(written == DEFAULTS, f"the first pass wrote {written!r}, expected {DEFAULTS!r}")


def test_malformed_settings(ctx):
    """A settings file that is not JSON: the program starts with the defaults and monitoring on,
    and the original bytes are kept in settings.json.bak."""
    d = ctx.desktop
    original = b'{"interval": "x"'
    write(d.settings_file, original)
    ctx.start()
    window, client = ctx.shown_window()
    wait_for("the settings file rewritten with the defaults",
             lambda: read(d.settings_file) == DEFAULTS, 30)
    check(read(d.settings_file + ".bak") == original,
          f"settings.json.bak holds {read(d.settings_file + '.bak')!r}, expected {original!r}")
    # Monitoring is on: the chip says so once the start-up is through, and passes go on: a file
    # added to the list is checked, and a later change to it is saved.
    ui.wait_chip(d, client, "green")
    watched, path = d.drive_c("watched", "note.txt"), "C:\\watched\\note.txt"
    stamp = put_file(watched, b"first\r\n", datetime.datetime(2024, 5, 1, 9, 30, 15, 123000))
    add_with_file_dialog(ctx, client, path)
    wait_for("the added file's time and size in the settings file",
             lambda: saved_stamp(d, path) == stamp, 10 + 10)
    stamp = put_file(watched, b"second version\r\n", datetime.datetime(2024, 6, 2, 10, 11, 12))
    wait_for("a later pass to save the changed file",
             lambda: saved_stamp(d, path) == stamp, 10 + 0.8 + 10)


def test_settings_dialog(ctx):
    """The gear opens the dialog; 30 chosen in the drop-down and saved is in the settings file."""
    d = ctx.desktop
    ctx.start()
    window, client = ctx.shown_window()
    ctx.settled()
    d.click(*ui.gear(client))
    card, save = wait_for("the settings dialog", lambda: ui.dialog_open(d.screenshot(), client), 10)
    ctx.shot("dialog")
    # The drop-down is the dialog's first control under its title: its field spans the card's
    # width less 24 px padding on each side, 48 px high, below the title.
    cx0, cy0, cx1, cy1 = card
    field_y = cy0 + 24 + 32 + 16 + 24
    d.click((cx0 + cx1) // 2, field_y)

    def selected_row():
        image = d.screenshot()
        return image.bounds((cx0, cy0, cx1, client.bottom), lambda p: p == ui.MENU_SELECTED)

    row = wait_for("the interval menu with the current choice marked", selected_row, 10)
    ctx.shot("interval-menu")
    rx0, ry0, rx1, ry1 = row
    # The choices are 5, 10, 30, 60 in rows of equal height; 10 is the current one, 30 follows.
    d.click((rx0 + rx1) // 2, ry1 + (ry1 - ry0) // 2)
    wait_for("the interval menu to close", lambda: not selected_row(), 10)
    image = d.screenshot()
    # The filled save button sits in the bottom row; the switch above it is also filled, and the
    # cancel button's label is drawn in the same colour: only a filled area counts.
    def filled(x, y):
        return all(image.at(x + dx, y + dy) == ui.PRIMARY
                   for dx, dy in ((0, 0), (-6, 0), (6, 0), (0, -6), (0, 6)))
    bottom = (cx0 + 6, cy1 - (cy1 - cy0) * 3 // 10, cx1 - 6, cy1 - 6)
    inside = [(x, y) for y in range(bottom[1], bottom[3]) for x in range(bottom[0], bottom[2])
              if filled(x, y)]
    check(inside, "no save button in the dialog")
    xs, ys = [x for x, _ in inside], [y for _, y in inside]
    d.click((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2)
    expected = b'{"interval":30,"sound":true,"targets":[]}'
    wait_for("the settings file with interval 30",
             lambda: read(d.settings_file) == expected, 15)
    wait_for("the dialog to close", lambda: not ui.dialog_open(d.screenshot(), client), 10)


def test_close_and_tray(ctx):
    """Closing hides the window and monitoring goes on; the tray menu brings the window back,
    stops and starts monitoring, and 終了 ends the program with 0 without writing settings."""
    d = ctx.desktop
    interval = 5
    # What a pass does is seen in the settings file: a watched file's change, once saved.
    watched, path = d.drive_c("watched", "note.txt"), "C:\\watched\\note.txt"
    stamp = put_file(watched, b"first\r\n", datetime.datetime(2024, 5, 1, 9, 30, 15, 123000))
    write(d.settings_file, watch_settings(interval, [path]))
    saved = lambda: saved_stamp(d, path)  # noqa: E731
    ctx.start()
    window, client = ctx.shown_window()
    ui.wait_chip(d, client, "green")
    wait_for("the first pass to save the watched file's time and size",
             lambda: saved() == stamp, 30)

    # Close it as a user does: focus the window, then Alt+F4 (Wine's close request).
    x0, y0, x1, y1 = client.list_area
    d.click((x0 + x1) // 2, y1 - 20)
    d.key("alt+F4")
    wait_for("the main window to be hidden", lambda: ui.main_window_hidden(d), 10)
    check(ctx.program.running(), "closing the window ended the program")
    stamp = put_file(watched, b"changed while hidden\r\n",
                     datetime.datetime(2024, 6, 2, 10, 11, 12))
    wait_for("a pass to save the changed file while the window is hidden",
             lambda: saved() == stamp, interval + 0.8 + 10)
    balloon_come_and_gone(d)
    check(ui.main_window_hidden(d), "the window came back by itself")

    ui.choose_from_tray(d, "設定画面を開く")
    window = wait_for("the main window to be shown again", lambda: ui.main_window_shown(d), 10)
    client = ui.find_client(d.screenshot(), window)
    ui.wait_chip(d, client, "green")

    ui.choose_from_tray(d, "監視停止")
    ui.wait_chip(d, client, "grey")
    # Stopped, no pass runs: a change is not saved, not even after a couple of intervals.
    kept = saved()
    stamp = put_file(watched, b"changed while stopped\r\n",
                     datetime.datetime(2024, 7, 3, 11, 12, 13))
    time.sleep(2 * interval + 0.8)
    check(saved() == kept, "a change was saved while monitoring was stopped")
    ui.choose_from_tray(d, "監視開始")
    ui.wait_chip(d, client, "green")
    wait_for("the pass that starting runs at once to save the change",
             lambda: saved() == stamp, 10)
    balloon_come_and_gone(d)
    ui.choose_from_tray(d, "監視停止")
    ui.wait_chip(d, client, "grey")
    ctx.shot("stopped")

    time.sleep(1)
    mtime = lambda: os.stat(d.settings_file).st_mtime_ns  # noqa: E731
    kept_bytes, kept_time = read(d.settings_file), mtime()
    code = ctx.quit()
    check(code == 0, f"終了 ended the program with exit code {code:#x}, expected 0")
    # Wine reports a crash on the program's output; the exit code alone misses one that happens
    # while the process is already ending.
    output = (read(ctx.program.log_path) or b"").decode(errors="replace")
    check("Unhandled" not in output, "終了 crashed the program: " + output.strip())
    check(read(d.settings_file) == kept_bytes and mtime() == kept_time,
          "終了 wrote the settings file")
    check(not os.path.exists(d.settings_file + ".tmp"), "終了 left a temporary settings file")


def test_watched_file_change(ctx):
    """A watched file: the first pass takes its time and size; a change is confirmed, written and
    notified with a balloon."""
    d = ctx.desktop
    interval = 5
    watched = d.drive_c("watched", "note.txt")
    os.makedirs(os.path.dirname(watched), exist_ok=True)
    write(watched, b"first\r\n")
    first_time = set_file_time(watched, datetime.datetime(2024, 5, 1, 9, 30, 15, 123000))
    path = "C:\\watched\\note.txt"
    write(d.settings_file, watch_settings(interval, [path]))

    def settings_with(modified, size):
        return ('{"interval":%d,"sound":false,"targets":[{"path":%s,"enabled":true,'
                '"modified":"%s","size":%d}]}' % (interval, json.dumps(path), modified,
                                                   size)).encode()

    ctx.start()
    window, client = ctx.shown_window()
    accepted = settings_with(file_time_text(first_time), 7)
    wait_for("the first pass to write the file's time and size",
             lambda: read(d.settings_file) == accepted, 30)
    check(not ui.balloons(d), "a balloon is shown before the file changed")

    write(watched, b"second version of the note\r\n")
    second_time = set_file_time(watched, datetime.datetime(2024, 6, 2, 10, 11, 12, 456000))
    changed = settings_with(file_time_text(second_time), 28)
    # Confirmed and written within one interval plus the 800 ms confirmation, with a margin.
    wait_for("the new time and size in the settings file",
             lambda: read(d.settings_file) == changed, interval + 0.8 + 5)
    # Wine's notification area shows a balloon a moment after it is asked to.
    balloon = wait_for("the notification balloon", lambda: ui.balloons(d), 10)[0]
    ctx.shot("balloon")
    image = d.screenshot()
    check(image.count(balloon.box, ui.ink) > 200, "the balloon shows no text")

    # A click on the balloon is not tried: Wine's notification area (8.0) never tells the icon's
    # owner that its balloon was clicked (it sends no NIN_BALLOONUSERCLICK), so under Wine the
    # click can open nothing.
    check(ctx.program.running(), "the program ended after notifying")


def test_screen_reader(ctx):
    """A UI Automation client in another process walks the main window's whole element tree by
    navigation and reads each element's name and control type; afterwards the program still
    monitors (a change is saved) and redraws (the list shows it)."""
    d = ctx.desktop
    check(ctx.uia_walker, "this test needs --uia-walker (uia_tree_walker.exe)")
    interval = 5
    watched = d.drive_c("watched", "report.txt")
    os.makedirs(os.path.dirname(watched), exist_ok=True)
    write(watched, b"first\r\n")
    first_time = set_file_time(watched, datetime.datetime(2024, 5, 1, 9, 30, 15, 123000))
    path = "C:\\watched\\report.txt"
    write(d.settings_file, watch_settings(interval, [path]))
    ctx.start()
    window, client = ctx.shown_window()
    wait_for("the first pass to write the file's time and size",
             lambda: saved_stamp(d, path) == (file_time_text(first_time), 7), 30)

    try:
        walk = subprocess.run(["wine", ctx.uia_walker, "--class", "TallowinEngineView"],
                              env=d.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60)
    except subprocess.TimeoutExpired:
        raise TestFailure("the client's walk of the element tree did not end within 60 s")
    lines = walk.stdout.decode("utf-8", errors="replace").splitlines()
    with open(os.path.join(ctx.dir, "walk.txt"), "w") as f:
        f.write("\n".join(lines) + "\n" + walk.stderr.decode(errors="replace"))
    check(walk.returncode == 0, f"the walk failed: {walk.stderr.decode(errors='replace')}")
    check(lines and lines[0].startswith("0 50032 "), f"the root is no window: {lines[:1]}")
    check(any(line.startswith("1 ") for line in lines), "the walk found no child of the root")
    check(any("report.txt" in line for line in lines), "the walk did not reach the file's entry")
    check(any(line.split(" ")[1:2] == ["50000"] for line in lines), "the walk found no button")

    before = d.screenshot()
    write(watched, b"second version of the report\r\n")
    second_time = set_file_time(watched, datetime.datetime(2024, 6, 2, 10, 11, 12, 456000))
    wait_for("the change in the settings file",
             lambda: saved_stamp(d, path) == (file_time_text(second_time), 30), interval + 0.8 + 5)
    x0, y0, x1, y1 = client.list_area

    def redrawn():
        after = d.screenshot()
        return sum(1 for y in range(y0, y1, 2) for x in range(x0, x1, 2)
                   if after.at(x, y) != before.at(x, y)) > 20

    wait_for("the list to show the change", redrawn, 10)
    check(ctx.program.running(), "the program ended after the walk")


def test_second_start(ctx):
    """A second start while the program runs hidden in the tray: it ends at once with 0, touches
    no settings, and the running copy's window comes back; one window, one tray icon."""
    d = ctx.desktop
    write(d.settings_file, b'{"interval":5,"sound":true,"targets":[]}')
    ctx.start()
    window, client = ctx.shown_window()
    ui.wait_chip(d, client, "green")
    ctx.settled()
    # Monitoring stopped, the running copy writes nothing more: any write is the second start's.
    ui.choose_from_tray(d, "監視停止")
    ui.wait_chip(d, client, "grey")
    time.sleep(1)
    settings = lambda: (read(d.settings_file), os.stat(d.settings_file).st_mtime_ns,  # noqa: E731
                        sorted(os.listdir(d.settings_dir)))
    before = settings()

    hide_with_alt_f4(ctx, client)
    window, client = hand_over(ctx)
    ctx.shot("handed-over")
    check(ui.chip(d.screenshot(), client) == "grey",
          "the running copy's window does not show its stopped monitoring")
    # Anything the second start did to the settings folder would have happened before it ended.
    time.sleep(1)
    check(settings() == before, "the second start wrote to the settings folder")

    # Handing over again works as the first time did.
    hide_with_alt_f4(ctx, client)
    hand_over(ctx)
    code = ctx.quit()
    check(code == 0, f"終了 ended the program with exit code {code:#x}, expected 0")


def test_dead_share(ctx):
    """20 local files and 30 on a share that never answers: the first pass saves the local
    files' times and sizes at once, later passes go on, the window answers, and a second start
    hands over while the queries hang."""
    d = ctx.desktop
    interval = 5
    healthy = []
    for index in range(20):
        name = f"file{index + 1:02d}.txt"
        path = d.drive_c("healthy", name)
        stamp = put_file(path, b"x" * (10 + index),
                         datetime.datetime(2024, 3, 1 + index, 8, index, 30, 1000 * (index + 1)))
        healthy.append({"path": "C:\\healthy\\" + name, "file": path, "stamp": stamp})
    dead_names = [f"dead{index + 1:02d}.txt" for index in range(30)]
    with DeadShare(ctx.dir, dead_names) as share:
        dead = [{"path": share.windows_path(name)} for name in dead_names]
        # Every local file has dead ones before it in the list.
        targets = []
        for block in range(10):
            targets += dead[block * 3:block * 3 + 3] + healthy[block * 2:block * 2 + 2]
        paths = [t["path"] for t in targets]
        written = watch_settings(interval, paths)
        write(d.settings_file, written)

        def missing_local_files():
            return [h["path"] for h in healthy if saved_stamp(d, h["path"]) != h["stamp"]]

        ctx.start()
        # The goal is a pass that ends about 4 s after it starts, whatever the dead share does;
        # 15 s is only how long to keep looking.
        try:
            wait_for("the first pass to save the local files' times and sizes",
                     lambda: read(d.settings_file) != written and not missing_local_files(), 15)
        except TestFailure:
            missing = missing_local_files()
            raise TestFailure(
                "no save with all local files' times and sizes within 15 s of the start: "
                + ("nothing was saved" if read(d.settings_file) == written else
                   f"{len(missing)} of 20 missing in the save, for instance {missing[:2]}"))
        check(list(saved_targets(d)) == paths,
              "the save does not hold the watched files in their order")

        window, client = ctx.shown_window()
        ui.wait_chip(d, client, "green")

        # Monitoring goes on: a local file that changes is saved by a later pass.
        changed = healthy[7]
        stamp = put_file(changed["file"], b"changed while the share hangs\r\n",
                         datetime.datetime(2024, 9, 9, 9, 9, 9, 9000))
        wait_for("a later pass to save the changed local file",
                 lambda: saved_stamp(d, changed["path"]) == stamp, 2 * interval + 0.8 + 15)
        # Its balloon would lie over the tray menu below.
        balloon_come_and_gone(d)

        # The window answers: hidden, a second start brings it back while queries hang, and the
        # tray menu opens and shows it again.
        hide_with_alt_f4(ctx, client)
        window, client = hand_over(ctx)
        ui.wait_chip(d, client, "green")
        hide_with_alt_f4(ctx, client)
        ui.choose_from_tray(d, "設定画面を開く")
        window = wait_for("the main window to be shown from the tray",
                          lambda: ui.main_window_shown(d), 10)
        wait_for("the window's pixels on the screen",
                 lambda: not ui.unflushed(d.screenshot(), window), 10)
        client = ui.find_client(d.screenshot(), window)
        ui.wait_chip(d, client, "green")
        ctx.shot("answering")
        check(ctx.program.running(), "the program ended while the share hung")
        # The hung queries end with the share, so that the program can be ended as usual.


TESTS = [
    ("first_start", test_first_start),
    ("malformed_settings", test_malformed_settings),
    ("settings_dialog", test_settings_dialog),
    ("close_and_tray", test_close_and_tray),
    ("watched_file_change", test_watched_file_change),
    ("screen_reader", test_screen_reader),
    ("second_start", test_second_start),
    ("dead_share", test_dead_share),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("install_dir")
    parser.add_argument("--only", action="append", help="run only this test (repeatable)")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    parser.add_argument("--work-dir", help="parent folder of the work folder")
    parser.add_argument("--uia-walker", help="uia_tree_walker.exe, the client of screen_reader")
    args = parser.parse_args()

    install_dir = os.path.abspath(args.install_dir)
    if not os.path.isfile(os.path.join(install_dir, "tallowin.exe")):
        print(f"no tallowin.exe in {install_dir}")
        return 2
    selected = [(n, t) for n, t in TESTS if not args.only or n in args.only]
    if not selected:
        print("no such test; the tests are: " + ", ".join(n for n, _ in TESTS))
        return 2

    work_dir = make_work_dir(args.work_dir)
    desktop = Desktop(work_dir, lambda m: print(f"-- {m}", flush=True))
    passed, failed = 0, 0
    try:
        desktop.start()
        for name, test in selected:
            desktop.reset()
            desktop.clear_settings()
            ctx = Context(desktop, install_dir, work_dir, name, args.uia_walker)
            started = time.monotonic()
            try:
                test(ctx)
                passed += 1
                outcome = "passed"
            except Exception as error:  # a failed check or a broken tool: both fail the test
                failed += 1
                outcome = f"FAILED: {error}"
                try:
                    ctx.shot("failure")
                    with open(os.path.join(ctx.dir, "windows.txt"), "w") as f:
                        f.write("\n".join(map(repr, desktop.windows())) + "\n")
                except Exception:
                    pass
                if not isinstance(error, TestFailure):
                    traceback.print_exc()
            finally:
                ctx.finish()
            print(f"{name}: {outcome} ({time.monotonic() - started:.1f} s)", flush=True)
            if outcome != "passed":
                log = read(os.path.join(ctx.dir, "program.log")) or b""
                tail = log.decode(errors="replace").strip().splitlines()[-15:]
                for line in tail:
                    print(f"   | {line}")
    except Exception as error:
        failed += 1
        print(f"set-up failed: {error}")
        traceback.print_exc()
    finally:
        desktop.stop()

    print(f"{passed} passed, {failed} failed")
    if failed or args.keep:
        print(f"work folder kept: {work_dir}")
    else:
        shutil.rmtree(work_dir, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
