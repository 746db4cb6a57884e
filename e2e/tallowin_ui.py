"""What the tests know of Tallowin's screens and of Wine's notification area: colours, where things
are, and the gestures that work them. Positions are found on the screenshot where possible (the
window's header, the dialog's buttons, the menu's rows) rather than assumed.
"""

import time

from desktop import TestFailure, check, wait_for, SCREEN_W, SCREEN_H

HEADER = (236, 237, 245)
SURFACE = (248, 249, 255)
DOT_GREEN = (0x2E, 0x7D, 0x32)
DOT_GREY = (0x74, 0x77, 0x7F)
PRIMARY = (0, 92, 187)
DIALOG = (231, 232, 239)
MENU_SELECTED = (220, 225, 255)
HEADER_HEIGHT = 64

TITLE = "tallowin"
TASKBAR_HEIGHT = 20


def ink(p):
    """Text and icon pixels: clearly darker than every surface of the screens."""
    return sum(p) < 450


def main_window(desktop):
    found = [w for w in desktop.windows() if w.name == TITLE and w.program == "tallowin.exe"]
    return found[0] if found else None


def main_window_shown(desktop):
    w = main_window(desktop)
    return w if w and desktop.is_viewable(w.wid) else None


def main_window_hidden(desktop):
    w = main_window(desktop)
    return w is None or not desktop.is_viewable(w.wid)


class Client:
    """The main window's client area on the screen, found from its header bar."""

    def __init__(self, left, top, right, bottom):
        self.left, self.top, self.right, self.bottom = left, top, right, bottom

    @property
    def header(self):
        return self.left, self.top, self.right, self.top + HEADER_HEIGHT

    @property
    def chip_area(self):
        # The trailing third of the header holds the chip and the gear.
        return self.right - (self.right - self.left) // 3, self.top, self.right, self.top + HEADER_HEIGHT

    @property
    def list_area(self):
        # Below the action row (16 px margin, one row of 40 px buttons, a margin).
        return self.left, self.top + HEADER_HEIGHT + 80, self.right, self.bottom

    def __repr__(self):
        return f"<client {self.left},{self.top}-{self.right},{self.bottom}>"


def unflushed(image, window):
    """Wine has not yet put the window's pixels on the screen. Its X window is mapped before they
    are copied there: until then the box is plain black, or still shows what lay under the window
    (the desktop, on a loaded machine). Either way it is one colour, and not a colour of ours."""
    x0, y0, x1, y1 = window.box
    samples = {image.at(x, y) for y in range(y0 + 40, y1 - 10, 23) for x in range(x0 + 10, x1 - 10, 17)}
    if len(samples) != 1:
        return False
    colour = next(iter(samples))
    outside_x = x1 + 4 if x1 + 4 < SCREEN_W else x0 - 4
    outside_y = min(max(y0 + 40, 0), SCREEN_H - 1)
    under = image.at(outside_x, outside_y) if 0 <= outside_x < SCREEN_W else None
    return colour == (0, 0, 0) or colour == under


def header_drawn(image, window):
    """Whether the application's first frame is on the screen: the header's colour shows in the
    middle of the window (before it, the view shows only the page's background)."""
    x0, y0, x1, y1 = window.box
    mid = (x0 + x1) // 2
    return any(image.at(mid, y) == HEADER for y in range(y0, y1))


def find_client(image, window):
    """The header is a band of HEADER colour HEADER_HEIGHT rows high at the top of the client area;
    the client area's bottom is where the window's frame begins."""
    x0, y0, x1, y1 = window.box
    mid = (x0 + x1) // 2
    top = next((y for y in range(y0, y1) if image.at(mid, y) == HEADER), None)
    check(top is not None, f"no header bar in the main window {window}")
    height = 0
    while image.at(mid, top + height) == HEADER:
        height += 1
    check(HEADER_HEIGHT - 2 <= height <= HEADER_HEIGHT,
          f"header bar is {height} px high, expected {HEADER_HEIGHT}")
    row = top + 1
    left = next(x for x in range(x0, x1) if image.at(x, row) == HEADER)
    right = next(x for x in range(x1 - 1, x0, -1) if image.at(x, row) == HEADER) + 1
    # The frame is as wide at the bottom as at the sides.
    bottom = y1 - (left - x0)
    return Client(left, top, right, bottom)


def chip(image, client):
    """'green', 'grey' or a description of what the chip's dot shows."""
    area = client.chip_area
    green = image.count(area, lambda p: p == DOT_GREEN)
    grey = image.count(area, lambda p: p == DOT_GREY)
    if green >= 8 and grey == 0:
        return "green"
    if grey >= 8 and green == 0:
        return "grey"
    return f"unclear (green {green} px, grey {grey} px)"


def wait_chip(desktop, client, colour, bound=10):
    last = []

    def probe():
        last[:] = [chip(desktop.screenshot(), client)]
        return last[0] == colour

    try:
        wait_for(f"the status chip's dot to be {colour}", probe, bound)
    except TestFailure:
        raise TestFailure(f"the status chip's dot stayed {last[0]}, expected {colour}")


def empty_list_text(image, client):
    """The ink inside and around the middle of the list area: the empty-list text is two centred
    lines, so the middle has ink and the quarter above it none."""
    x0, y0, x1, y1 = client.list_area
    cx, cy = (x0 + x1) // 2, (y0 + y1) // 2
    middle = image.count((cx - 200, cy - 45, cx + 200, cy + 45), ink)
    above = image.count((x0 + 20, y0 + 10, x1 - 20, cy - 60), ink)
    return middle, above


def gear(client):
    # The gear is the last thing at the header's trailing end: 24 px icon in a 48 px button
    # with the header's 8 px end padding.
    return client.right - 32, client.top + HEADER_HEIGHT // 2


def dialog_open(image, client):
    """The settings dialog dims the screen behind it: the list area is no longer SURFACE, and the
    dialog's card (DIALOG colour) with its filled save button (PRIMARY) is on top."""
    x0, y0, x1, y1 = client.list_area
    surface = image.count((x0 + 5, y1 - 40, x1 - 5, y1 - 30), lambda p: p == SURFACE)
    card = image.bounds((client.left, client.top, client.right, client.bottom),
                        lambda p: p == DIALOG)
    save = image.bounds((client.left, client.top, client.right, client.bottom),
                        lambda p: p == PRIMARY)
    if surface == 0 and card and save:
        return card, save
    return None


# -- notification area ------------------------------------------------------------------------

def taskbar(desktop):
    bars = [w for w in desktop.windows()
            if w.program == "explorer.exe" and w.width == SCREEN_W and w.height == TASKBAR_HEIGHT
            and w.y == SCREEN_H - TASKBAR_HEIGHT]
    return bars[0] if bars else None


def tray_icon(desktop):
    """The centre of the one icon at the trailing end of the taskbar."""
    bar = taskbar(desktop)
    if not bar:
        return None
    image = desktop.screenshot()
    x0, y0, x1, y1 = bar.box
    box = (x1 - 60, y0, x1, y1)
    background = image.at(x1 - 60, y0 + bar.height // 2)
    found = image.bounds(box, lambda p: p != background and p != (255, 255, 255))
    if not found:
        return None
    bx0, by0, bx1, by1 = found
    if bx1 - bx0 < 8:
        return None
    return (bx0 + bx1) // 2, (by0 + by1) // 2


def tray_icons(desktop):
    """The boxes of the icons in the notification area (the trailing end of the taskbar), from
    left to right: runs of columns that hold something other than the bar's background."""
    bar = taskbar(desktop)
    if not bar:
        return []
    image = desktop.screenshot()
    x0, y0, x1, y1 = bar.box
    start = max(x0, x1 - 200)
    background = image.at(start, y0 + bar.height // 2)
    blank = (background, (255, 255, 255))
    marked = [any(image.at(x, y) not in blank for y in range(y0 + 2, y1 - 1))
              for x in range(start, x1)]
    icons, run = [], None
    for i, on in enumerate(marked + [False]):
        if on and run is None:
            run = i
        elif not on and run is not None:
            if i - run >= 8:
                icons.append((start + run, y0, start + i, y1))
            run = None
    return icons


def popup_menus(desktop, program="tallowin.exe"):
    return [w for w in desktop.viewable(lambda w: w.program == program and w.name is None)]


def menu_rows(image, menu):
    """The rows of a Wine popup menu that hold a label: bands of non-white rows, the separator's
    single grey line left out."""
    x0, y0, x1, y1 = menu.box
    rows = []
    for y in range(y0 + 2, y1 - 2):
        line = [image.at(x, y) for x in range(x0 + 3, x1 - 3)]
        marked = sum(1 for p in line if p != (255, 255, 255))
        rows.append(0 < marked < len(line) * 0.9)
    bands, start = [], None
    for i, on in enumerate(rows + [False]):
        if on and start is None:
            start = i
        elif not on and start is not None:
            if i - start >= 4:
                bands.append((y0 + 2 + start, y0 + 2 + i))
            start = None
    return bands


TRAY_ENTRIES = ["設定画面を開く", "監視開始", "監視停止", "通知テスト", "終了"]


def choose_from_tray(desktop, label):
    """Right click on the tray icon, then a left click on the menu row of `label` (the menu's five
    labelled rows are, in order, TRAY_ENTRIES)."""
    icon = wait_for("the tray icon", lambda: tray_icon(desktop), 20)
    # A balloon shown beside the icon covers the menu's rows.
    wait_for("no balloon over the tray", lambda: not balloons(desktop), 30)
    desktop.click(*icon, button=3)
    menu = wait_for("the tray menu", lambda: popup_menus(desktop), 10)[0]
    # A busy machine may show the menu's window before all of its rows are drawn.
    seen = []

    def all_rows_drawn():
        seen[:] = menu_rows(desktop.screenshot(), menu)
        return len(seen) == len(TRAY_ENTRIES)

    try:
        wait_for("the tray menu's rows", all_rows_drawn, 5, step=0.3)
    except TestFailure:
        pass  # reported below, with what was seen
    bands = seen
    check(len(bands) == len(TRAY_ENTRIES),
          f"the tray menu shows {len(bands)} labelled rows, expected {len(TRAY_ENTRIES)}")
    y0, y1 = bands[TRAY_ENTRIES.index(label)]
    desktop.click(menu.x + menu.width // 2, (y0 + y1) // 2)
    wait_for("the tray menu to close", lambda: not popup_menus(desktop), 10)
    desktop.park_mouse()


def balloons(desktop):
    """Wine's balloons: windows of the desktop's explorer other than the desktop and taskbar."""
    return [w for w in desktop.viewable(lambda w: w.program == "explorer.exe")
            if not (w.width == SCREEN_W and w.height in (SCREEN_H, TASKBAR_HEIGHT))]
