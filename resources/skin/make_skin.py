#!/usr/bin/env python3
"""Writes the skin's SVG files (resources/skin/<id>_<name>.svg) and resources/skin.qrc.

A bitmap with words on it is written once per language: <id>_<name>.svg in English and
<id>_<name>.ko.svg in Korean (the loader takes the Korean file in a Korean window).

The art is drawn on a transparent canvas; the loader (SkinBitmaps.cpp) turns transparent pixels
into each bitmap's key colour. Visible pixels never use pure black. Run from any folder:
    python3 resources/skin/make_skin.py
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = "font-family=\"Noto Sans CJK KR\""

# Palette
BASE = "#111318"
TITLE = "#171a20"
PANEL = "#1a1d23"
FRAME = "#2a2f38"
FRAME_HI = "#363c47"
SEG = "#1e2229"
SEG_BORDER = "#333a45"
TEXT = "#d7dce4"
TEXT_DIM = "#8a92a0"
TEXT_OFF = "#4d535e"
GLYPH = "#cfd5de"
ACCENT = "#3d9bff"
ACCENT_DEEP = "#1d4f8c"
ACCENT_FILL = "#203a5c"
VIDEO = "#050607"

files = []

# The skin's own words, by language.
WORDS = {
    "en": {
        "Driving": "Driving", "Event": "Event", "Parking": "Parking", "User": "User", "All": "All",
        "Front / Rear": "Front / Rear", "Map View": "Map View", "Rear View": "Rear View",
        "Front View": "Front View", "Download": "Download", "PLAYBACK": "PLAYBACK",
        "G-SENSOR": "G-SENSOR", "Dashcam Player": "Dashcam Player",
    },
    "ko": {
        "Driving": "주행", "Event": "이벤트", "Parking": "주차", "User": "수동", "All": "전체",
        "Front / Rear": "전방 / 후방", "Map View": "지도 보기", "Rear View": "후방 영상",
        "Front View": "전방 영상", "Download": "다운로드", "PLAYBACK": "재생",
        "G-SENSOR": "G-센서", "Dashcam Player": "블랙박스 플레이어",
    },
}
LANG = "en"  # the language being written


def word(english):
    return WORDS[LANG][english]


def text_width(s, size):
    # Latin letters about 0.56 em, Hangul a whole em.
    return sum(size if ord(ch) >= 0x1100 else size * 0.5636 for ch in s)


def svg(name, w, h, body, worded=False):
    # worded: the bitmap carries words, so it is written per language; one without words is
    # written with the English set only.
    if LANG != "en" and not worded:
        return
    text = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">\n{body}\n</svg>\n')
    if LANG != "en":
        name += "." + LANG
    path = os.path.join(HERE, name + ".svg")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    files.append(name + ".svg")


def label(x, y, s, size, color, weight=500, anchor="middle", spacing=0):
    ls = f' letter-spacing="{spacing}"' if spacing else ""
    return (f'<text x="{x}" y="{y}" {FONT} font-size="{size}" font-weight="{weight}" '
            f'fill="{color}" text-anchor="{anchor}"{ls}>{s}</text>')


# ---------------------------------------------------------------- glyphs (centred in w x h)
def g_play(w, h, c):
    cx, cy = w / 2 + 1, h / 2
    s = min(w, h) * 0.36
    return (f'<path d="M{cx - s * 0.8:.2f},{cy - s:.2f} L{cx + s:.2f},{cy:.2f} '
            f'L{cx - s * 0.8:.2f},{cy + s:.2f} Z" fill="{c}" stroke="{c}" stroke-width="1.2" '
            f'stroke-linejoin="round"/>')


def g_pause(w, h, c):
    bw, bh = 3.2, h * 0.6
    y = (h - bh) / 2
    return (f'<rect x="{w / 2 - bw - 1.2:.2f}" y="{y:.2f}" width="{bw}" height="{bh:.2f}" rx="0.8" fill="{c}"/>'
            f'<rect x="{w / 2 + 1.2:.2f}" y="{y:.2f}" width="{bw}" height="{bh:.2f}" rx="0.8" fill="{c}"/>')


def g_stop(w, h, c):
    s = min(w, h) * 0.56
    return f'<rect x="{(w - s) / 2:.2f}" y="{(h - s) / 2:.2f}" width="{s:.2f}" height="{s:.2f}" rx="1.6" fill="{c}"/>'


def tri(x0, cy, s, left, c):
    # a triangle of width s*0.9 and height 2s pointing left or right, base at x0
    if left:
        return f'<path d="M{x0:.2f},{cy - s:.2f} L{x0 - s * 0.95:.2f},{cy:.2f} L{x0:.2f},{cy + s:.2f} Z" fill="{c}" stroke="{c}" stroke-width="0.8" stroke-linejoin="round"/>'
    return f'<path d="M{x0:.2f},{cy - s:.2f} L{x0 + s * 0.95:.2f},{cy:.2f} L{x0:.2f},{cy + s:.2f} Z" fill="{c}" stroke="{c}" stroke-width="0.8" stroke-linejoin="round"/>'


def g_skip(w, h, c, left):
    cy, s = h / 2, h * 0.27
    tw = s * 0.95
    total = 1.8 + 1.2 + 2 * tw
    x = (w - total) / 2
    if left:
        return (f'<rect x="{x:.2f}" y="{cy - s:.2f}" width="1.8" height="{2 * s:.2f}" rx="0.5" fill="{c}"/>'
                + tri(x + 1.8 + 0.6 + tw * 2 - 0.4, cy, s, True, c) + tri(x + 1.8 + 0.6 + tw, cy, s, True, c))
    return (tri(w - x - 1.8 - 0.6 - tw * 2 + 0.4, cy, s, False, c) + tri(w - x - 1.8 - 0.6 - tw, cy, s, False, c)
            + f'<rect x="{w - x - 1.8:.2f}" y="{cy - s:.2f}" width="1.8" height="{2 * s:.2f}" rx="0.5" fill="{c}"/>')


def g_seek(w, h, c, left):
    cy, s = h / 2, h * 0.28
    tw = s * 0.95
    x = (w - 2 * tw) / 2
    if left:
        return tri(x + tw, cy, s, True, c) + tri(x + 2 * tw, cy, s, True, c)
    return tri(x, cy, s, False, c) + tri(x + tw, cy, s, False, c)


def g_open(w, h, c):
    # folder
    x, y, fw, fh = 2.5, 4, w - 5, h - 7.5
    return (f'<path d="M{x},{y + 1.5} Q{x},{y} {x + 1.5},{y} L{x + 5},{y} L{x + 6.5},{y + 1.8} '
            f'L{x + fw - 1.5},{y + 1.8} Q{x + fw},{y + 1.8} {x + fw},{y + 3.3} L{x + fw},{y + fh - 1.5} '
            f'Q{x + fw},{y + fh} {x + fw - 1.5},{y + fh} L{x + 1.5},{y + fh} Q{x},{y + fh} {x},{y + fh - 1.5} Z" '
            f'fill="none" stroke="{c}" stroke-width="1.5" stroke-linejoin="round"/>'
            f'<path d="M{x},{y + 4.5} L{x + fw},{y + 4.5}" stroke="{c}" stroke-width="1.2"/>')


def g_zoom(w, h, c):
    r = w * 0.26
    cx, cy = w * 0.43, h * 0.43
    hx = cx + r * 0.72
    return (f'<circle cx="{cx:.2f}" cy="{cy:.2f}" r="{r:.2f}" fill="none" stroke="{c}" stroke-width="1.8"/>'
            f'<path d="M{hx:.2f},{hx:.2f} L{w - 3.5:.2f},{h - 3.5:.2f}" stroke="{c}" stroke-width="2.4" stroke-linecap="round"/>'
            f'<path d="M{cx - r * 0.5:.2f},{cy:.2f} L{cx + r * 0.5:.2f},{cy:.2f} M{cx:.2f},{cy - r * 0.5:.2f} L{cx:.2f},{cy + r * 0.5:.2f}" stroke="{c}" stroke-width="1.3" stroke-linecap="round"/>')


def g_gear(w, h, c):
    cx, cy = w / 2, h / 2
    ro, ri, teeth = w * 0.42, w * 0.31, 8
    pts = []
    for i in range(teeth * 2):
        a0 = math.pi * 2 * i / (teeth * 2)
        r = ro if i % 2 == 0 else ri
        for da in (-0.17, 0.17):
            a = a0 + da
            pts.append(f"{cx + r * math.cos(a):.2f},{cy + r * math.sin(a):.2f}")
    return (f'<path d="M{" L".join(pts)} Z" fill="{c}" fill-rule="evenodd"/>'
            f'<circle cx="{cx}" cy="{cy}" r="{w * 0.14:.2f}" fill="{PANEL}"/>')


def g_camera(w, h, c):
    bx, by, bw, bh = 3, 5, w - 6, h - 8
    return (f'<path d="M{w / 2 - 4:.2f},{by} L{w / 2 - 2.5:.2f},{by - 2} L{w / 2 + 2.5:.2f},{by - 2} L{w / 2 + 4:.2f},{by} Z" fill="{c}"/>'
            f'<rect x="{bx}" y="{by}" width="{bw}" height="{bh}" rx="2.5" fill="none" stroke="{c}" stroke-width="1.6"/>'
            f'<circle cx="{w / 2}" cy="{by + bh / 2 + 0.3:.2f}" r="{bh * 0.3:.2f}" fill="none" stroke="{c}" stroke-width="1.6"/>'
            f'<circle cx="{bx + bw - 3:.2f}" cy="{by + 2.6:.2f}" r="0.9" fill="{c}"/>')


def g_sun(w, h, c):
    cx, cy = w / 2, h / 2
    out = [f'<circle cx="{cx}" cy="{cy}" r="{w * 0.17:.2f}" fill="{c}"/>']
    for i in range(8):
        a = math.pi * 2 * i / 8
        r0, r1 = w * 0.28, w * 0.39
        out.append(f'<path d="M{cx + r0 * math.cos(a):.2f},{cy + r0 * math.sin(a):.2f} '
                   f'L{cx + r1 * math.cos(a):.2f},{cy + r1 * math.sin(a):.2f}" stroke="{c}" '
                   f'stroke-width="1.7" stroke-linecap="round"/>')
    return "".join(out)


def g_title(kind, w, h, c):
    cx, cy = w / 2, h / 2
    s = 4.5
    sw = 'stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round" fill="none"'
    if kind == "minimize":
        return f'<path d="M{cx - s},{cy + 3} L{cx + s},{cy + 3}" stroke="{c}" {sw}/>'
    if kind == "close":
        return f'<path d="M{cx - s},{cy - s} L{cx + s},{cy + s} M{cx + s},{cy - s} L{cx - s},{cy + s}" stroke="{c}" {sw}/>'
    if kind == "fullscreen":
        k = 2.8
        return (f'<path d="M{cx - s},{cy - s + k} L{cx - s},{cy - s} L{cx - s + k},{cy - s} '
                f'M{cx + s - k},{cy - s} L{cx + s},{cy - s} L{cx + s},{cy - s + k} '
                f'M{cx + s},{cy + s - k} L{cx + s},{cy + s} L{cx + s - k},{cy + s} '
                f'M{cx - s + k},{cy + s} L{cx - s},{cy + s} L{cx - s},{cy + s - k}" stroke="{c}" {sw}/>')
    # restore: corners pointing inwards
    k = 2.6
    return (f'<path d="M{cx - s},{cy - s + k} L{cx - s + k},{cy - s + k} L{cx - s + k},{cy - s} '
            f'M{cx + s - k},{cy - s} L{cx + s - k},{cy - s + k} L{cx + s},{cy - s + k} '
            f'M{cx + s},{cy + s - k} L{cx + s - k},{cy + s - k} L{cx + s - k},{cy + s} '
            f'M{cx - s + k},{cy + s} L{cx - s + k},{cy + s - k} L{cx - s},{cy + s - k}" stroke="{c}" {sw}/>')


def g_speaker(w, h, c, muted):
    cy = h / 2
    x = w / 2 - 6
    body = (f'<path d="M{x},{cy - 2.5} L{x + 3},{cy - 2.5} L{x + 7},{cy - 6} L{x + 7},{cy + 6} '
            f'L{x + 3},{cy + 2.5} L{x},{cy + 2.5} Z" fill="{c}" stroke="{c}" stroke-width="0.8" stroke-linejoin="round"/>')
    if muted:
        return body + (f'<path d="M{x + 9.5},{cy - 3} L{x + 14.5},{cy + 3} M{x + 14.5},{cy - 3} L{x + 9.5},{cy + 3}" '
                       f'stroke="{c}" stroke-width="1.6" stroke-linecap="round"/>')
    return body + (f'<path d="M{x + 9.5},{cy - 2.6} Q{x + 11.3},{cy} {x + 9.5},{cy + 2.6}" fill="none" stroke="{c}" stroke-width="1.5" stroke-linecap="round"/>'
                   f'<path d="M{x + 11.8},{cy - 5} Q{x + 15.2},{cy} {x + 11.8},{cy + 5}" fill="none" stroke="{c}" stroke-width="1.5" stroke-linecap="round"/>')


def g_mirror(w, h, c):
    cx, cy = w / 2, h / 2
    return (f'<path d="M{cx - 1.8},{cy - 5.5} L{cx - 1.8},{cy + 5.5} L{cx - 8.5},{cy + 5.5} Z" fill="{c}" stroke="{c}" stroke-width="0.8" stroke-linejoin="round"/>'
            f'<path d="M{cx + 1.8},{cy - 5.5} L{cx + 1.8},{cy + 5.5} L{cx + 8.5},{cy + 5.5} Z" fill="none" stroke="{c}" stroke-width="1.3" stroke-linejoin="round"/>'
            f'<path d="M{cx},{cy - 8} L{cx},{cy + 8}" stroke="{c}" stroke-width="0.9" stroke-dasharray="1.6,1.4"/>')


def g_swap(x, cy, c):
    return (f'<path d="M{x},{cy - 2.5} L{x + 11},{cy - 2.5} M{x + 8},{cy - 5.5} L{x + 11},{cy - 2.5} L{x + 8},{cy + 0.5} '
            f'M{x + 11},{cy + 2.5} L{x},{cy + 2.5} M{x + 3},{cy - 0.5} L{x},{cy + 2.5} L{x + 3},{cy + 5.5}" '
            f'fill="none" stroke="{c}" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/>')


def g_map(x, cy, c):
    return (f'<path d="M{x},{cy - 4} L{x + 4},{cy - 5.5} L{x + 8},{cy - 4} L{x + 12},{cy - 5.5} L{x + 12},{cy + 4} '
            f'L{x + 8},{cy + 5.5} L{x + 4},{cy + 4} L{x},{cy + 5.5} Z M{x + 4},{cy - 5.5} L{x + 4},{cy + 4} '
            f'M{x + 8},{cy - 4} L{x + 8},{cy + 5.5}" fill="none" stroke="{c}" stroke-width="1.3" stroke-linejoin="round"/>')


def g_camera_small(x, cy, c):
    return (f'<rect x="{x}" y="{cy - 4}" width="9" height="8" rx="1.5" fill="none" stroke="{c}" stroke-width="1.4"/>'
            f'<path d="M{x + 9.5},{cy - 1.5} L{x + 13},{cy - 3.5} L{x + 13},{cy + 3.5} L{x + 9.5},{cy + 1.5} Z" fill="{c}"/>')


def g_download(x, cy, c):
    return (f'<path d="M{x + 5},{cy - 6} L{x + 5},{cy + 2} M{x + 1.5},{cy - 1.5} L{x + 5},{cy + 2} L{x + 8.5},{cy - 1.5} '
            f'M{x},{cy + 5} L{x + 10},{cy + 5}" fill="none" stroke="{c}" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>')


# ---------------------------------------------------------------- buttons
def glyph_button(bid, name, w, h, glyph):
    svg(f"{bid}_{name}", w, h, glyph(w, h, GLYPH))


def glyph_pair(nid, pid, name, w, h, glyph):
    svg(f"{nid}_{name}", w, h, glyph(w, h, GLYPH))
    if pid:
        svg(f"{pid}_{name}_down", w, h, glyph(w, h, ACCENT))


def title_button(nid, pid, kind):
    w = h = 25
    svg(f"{nid}_{kind}", w, h, g_title(kind, w, h, TEXT_DIM))
    plate = "#c8363f" if kind == "close" else "#2c313a"
    svg(f"{pid}_{kind}_down", w, h,
        f'<rect x="2.5" y="2.5" width="20" height="20" rx="5" fill="{plate}"/>' + g_title(kind, w, h, "#f2f4f7"))


def segment(w, h, fill, border, round_left, round_right, inset_right=0):
    r = 5
    x0, y0, x1, y1 = 0.5, 0.5, w - 0.5 - inset_right, h - 0.5
    rl = r if round_left else 0
    rr = r if round_right else 0
    d = (f"M{x0 + rl},{y0} L{x1 - rr},{y0} " + (f"Q{x1},{y0} {x1},{y0 + rr} " if rr else "")
         + f"L{x1},{y1 - rr} " + (f"Q{x1},{y1} {x1 - rr},{y1} " if rr else "")
         + f"L{x0 + rl},{y1} " + (f"Q{x0},{y1} {x0},{y1 - rl} " if rl else "")
         + f"L{x0},{y0 + rl} " + (f"Q{x0},{y0} {x0 + rl},{y0} " if rl else "") + "Z")
    return f'<path d="{d}" fill="{fill}" stroke="{border}" stroke-width="1"/>'


KINDS = [  # id normal, pressed, name, label, dot colour, round left, round right
    (463, 464, "driving", "Driving", "#3ccf7a", True, False),
    (437, 438, "event", "Event", "#ff5b4f", False, False),
    (457, 458, "parking", "Parking", "#4fa3ff", False, False),
    (445, 446, "user", "User", "#c07bff", False, False),
    (417, 418, "all", "All", "#c9cfd8", False, True),
]


def kind_buttons():
    w, h = 65, 24
    for nid, pid, name, text, dot, rl, rr in KINDS:
        for bid, suffix, fill, border, tc in ((nid, "", SEG, SEG_BORDER, TEXT),
                                               (pid, "_down", ACCENT_FILL, ACCENT, "#ffffff")):
            tw = text_width(word(text), 11)
            dx = (w - (tw + 9)) / 2
            body = (segment(w, h, fill, border, rl, rr)
                    + f'<circle cx="{dx + 3:.2f}" cy="{h / 2}" r="3" fill="{dot}"/>'
                    + label(f"{dx + 9:.2f}", 16.2, word(text), 11, tc, 500, "start"))
            svg(f"{bid}_{name}{suffix}", w, h, body, True)


def view_buttons():
    w, h = 161, 24
    # front/rear switch: left half of a segmented pair; its last two columns lie under the map button
    for bid, suffix, fill, border, c in ((431, "", SEG, SEG_BORDER, TEXT), (432, "_down", ACCENT_FILL, ACCENT, "#ffffff"),
                                          (433, "_disabled", "#16191e", "#262a31", TEXT_OFF)):
        body = (segment(w, h, fill, border, True, False, inset_right=2) + g_swap(40, h / 2, c)
                + label(58, 16.2, word("Front / Rear"), 11, c, 500, "start"))
        svg(f"{bid}_swap{suffix}", w, h, body, True)
    for bid, suffix, fill, border, c in ((428, "", SEG, SEG_BORDER, TEXT), (429, "_down", ACCENT_FILL, ACCENT, "#ffffff"),
                                          (430, "_disabled", "#16191e", "#262a31", TEXT_OFF)):
        body = (segment(w, h, fill, border, False, True) + g_map(46, h / 2, c)
                + label(64, 16.2, word("Map View"), 11, c, 500, "start"))
        svg(f"{bid}_map_enlarge{suffix}", w, h, body, True)


def choice_boxes():
    # opaque (drawn by the check-box control without a key): the panel is part of the art
    w, h = 161, 24
    # The left box names the video in the small slot: the rear one, or the front one after a swap.
    defs = [(475, 476, 477, "chk_rear", "Rear View", True, g_camera_small),
            (486, 487, 488, "chk_front", "Front View", True, g_camera_small),
            (448, 449, 450, "chk_map", "Map View", False, g_map)]
    for nid, cid, did, name, text, left, icon in defs:
        for bid, suffix, state in ((nid, "", "off"), (cid, "_on", "on"), (did, "_disabled", "dis")):
            fill = {"off": SEG, "on": ACCENT_FILL, "dis": "#16191e"}[state]
            border = {"off": SEG_BORDER, "on": ACCENT, "dis": "#262a31"}[state]
            tc = {"off": TEXT, "on": "#ffffff", "dis": TEXT_OFF}[state]
            body = f'<rect width="{w}" height="{h}" fill="{BASE}"/>'
            body += segment(w, h, fill, border, left, not left)
            # the two columns shared with the neighbour box are a plain border line
            if left:
                body += f'<rect x="{w - 2}" y="0" width="2" height="{h}" fill="{SEG_BORDER}"/>'
            else:
                body += f'<rect x="0" y="0" width="2" height="{h}" fill="{SEG_BORDER}"/>'
            bx = 30
            box = (f'<rect x="{bx - 15}" y="{h / 2 - 5.5}" width="11" height="11" rx="2.5" '
                   f'fill="{ACCENT if state == "on" else "none"}" stroke="{ACCENT if state == "on" else (TEXT_OFF if state == "dis" else TEXT_DIM)}" stroke-width="1.2"/>')
            if state == "on":
                box += (f'<path d="M{bx - 12.5},{h / 2} L{bx - 10.3},{h / 2 + 2.4} L{bx - 6.3},{h / 2 - 2.6}" '
                        f'fill="none" stroke="#ffffff" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>')
            body += box + icon(bx + 8, h / 2, tc) + label(bx + 27, 16.2, word(text), 11, tc, 500, "start")
            svg(f"{bid}_{name}{suffix}", w, h, body, True)


def toggle_icons():
    # mirror 30 x 23 and mute 27 x 22: opaque, the control draws a raised / sunken edge around
    for bid, name, w, h, glyph, on in ((454, "chk_mirror", 30, 23, lambda w, h, c: g_mirror(w, h, c), False),
                                       (455, "chk_mirror_on", 30, 23, lambda w, h, c: g_mirror(w, h, c), True),
                                       (495, "chk_mute", 27, 22, lambda w, h, c: g_speaker(w, h, c, False), False),
                                       (494, "chk_mute_on", 27, 22, lambda w, h, c: g_speaker(w, h, c, True), True)):
        fill = ACCENT_FILL if on else "#20242b"
        c = "#ffffff" if on else GLYPH
        if name == "chk_mute_on":
            c = "#ff7a70"
            fill = "#3a2326"
        body = f'<rect width="{w}" height="{h}" fill="{fill}"/>' + glyph(w, h, c)
        svg(f"{bid}_{name}", w, h, body)


def download_button():
    w, h = 117, 20
    for bid, suffix, fill, border, c in ((505, "", SEG, SEG_BORDER, TEXT), (506, "_down", ACCENT_FILL, ACCENT, "#ffffff")):
        r = 10
        body = (f'<rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" rx="{r - 0.5}" fill="{fill}" stroke="{border}"/>'
                + g_download(28, h / 2, c) + label(44, 14, word("Download"), 11, c, 500, "start"))
        svg(f"{bid}_download{suffix}", w, h, body, True)


# ---------------------------------------------------------------- sliders
def sliders():
    for nid, aid, name, w in ((443, 444, "seek_channel", 390), (422, 423, "level_channel", 81)):
        h = 14
        track = lambda c: f'<rect x="1" y="5" width="{w - 2}" height="4" rx="2" fill="{c}"/>'
        svg(f"{nid}_{name}", w, h, track("#343a45"))
        svg(f"{aid}_{name}_active", w, h, track(ACCENT))
    svg("420_thumb", 14, 14,
        f'<circle cx="7" cy="7" r="6" fill="#eef1f5"/><circle cx="7" cy="7" r="6" fill="none" stroke="{ACCENT}" stroke-width="1.4"/>'
        f'<circle cx="7" cy="7" r="2" fill="{ACCENT}"/>')


# ---------------------------------------------------------------- icon and background
def app_icon():
    body = (f'<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#2a3140"/>'
            f'<stop offset="1" stop-color="#12151b"/></linearGradient></defs>'
            f'<rect x="2" y="2" width="60" height="60" rx="14" fill="url(#g)"/>'
            f'<rect x="12" y="20" width="40" height="28" rx="6" fill="none" stroke="#cfd5de" stroke-width="3"/>'
            f'<circle cx="32" cy="34" r="9" fill="none" stroke="{ACCENT}" stroke-width="3.5"/>'
            f'<circle cx="32" cy="34" r="3" fill="{ACCENT}"/>'
            f'<circle cx="46" cy="25" r="2" fill="#ff5b4f"/>'
            f'<rect x="24" y="15" width="16" height="5" rx="2" fill="#cfd5de"/>')
    svg("143_app_icon", 64, 64, body)


def background():
    W, H = 975, 635
    b = []
    b.append(f'<rect width="{W}" height="{H}" fill="{BASE}"/>')
    # title bar
    b.append(f'<rect width="{W}" height="34" fill="{TITLE}"/>')
    b.append(f'<rect y="34" width="{W}" height="1" fill="#22262e"/>')
    b.append(f'<circle cx="19" cy="17" r="7.5" fill="none" stroke="{ACCENT}" stroke-width="2.4"/>'
             f'<circle cx="19" cy="17" r="2.4" fill="{ACCENT}"/>')
    b.append(label(34, 22, "Morv PC Viewer", 13.5, "#e6e9ef", 600, "start"))
    b.append(label(152, 22, word("Dashcam Player"), 11, TEXT_DIM, 400, "start"))
    # caption of the video area, left of the view buttons
    b.append(f'<rect x="10" y="45" width="3" height="11" rx="1.5" fill="{ACCENT}"/>')
    b.append(label(19, 55, word("PLAYBACK"), 10.5, TEXT_DIM, 600, "start", 1.2 if LANG == "en" else 0))
    # large video slot
    b.append(f'<rect x="3.5" y="63.5" width="641" height="361" rx="2" fill="{VIDEO}" stroke="{FRAME}"/>')
    b.append(f'<g opacity="0.55"><circle cx="324" cy="244" r="30" fill="none" stroke="#1d2129" stroke-width="6"/>'
             f'<circle cx="324" cy="244" r="10" fill="#1d2129"/></g>')
    # list
    b.append(f'<rect x="649.5" y="64.5" width="321" height="151" fill="#0c0e11" stroke="{FRAME}"/>')
    # small video slot
    b.append(f'<rect x="649.5" y="267.5" width="321" height="181" rx="2" fill="{VIDEO}" stroke="{FRAME}"/>')
    b.append(f'<g opacity="0.55"><circle cx="810" cy="358" r="18" fill="none" stroke="#1d2129" stroke-width="4"/>'
             f'<circle cx="810" cy="358" r="6" fill="#1d2129"/></g>')
    # control panels
    b.append(f'<rect x="4.5" y="428.5" width="639" height="75" rx="6" fill="{PANEL}" stroke="#252a32"/>')
    b.append(f'<rect x="649.5" y="456.5" width="321" height="47" rx="6" fill="{PANEL}" stroke="#252a32"/>')
    b.append(f'<rect x="14" y="455" width="620" height="1" fill="#242931"/>')  # under the seek row
    for x in (418, 586):  # group dividers in the transport row
        b.append(f'<rect x="{x}" y="466" width="1" height="30" fill="#2a2f38"/>')
    b.append(f'<rect x="823" y="466" width="1" height="30" fill="#2a2f38"/>')
    b.append(label(659, 450, "", 1, TEXT_DIM))
    # volume label marks
    b.append(label(677, 470, "", 1, TEXT_DIM))
    # graph strip
    b.append(f'<rect x="25.5" y="513.5" width="769" height="115" rx="4" fill="#0b0d10" stroke="{FRAME}"/>')
    # the graph control (30, 520, 760 x 104) draws its own frame and grid over this strip
    b.append(f'<rect x="4" y="520" width="16" height="104" rx="3" fill="{PANEL}"/>')
    b.append(f'<text x="12" y="572" {FONT} font-size="9" font-weight="600" fill="{TEXT_DIM}" text-anchor="middle" '
             f'letter-spacing="{1.5 if LANG == "en" else 0}" transform="rotate(-90 12 572)">{word("G-SENSOR")}</text>')
    # info panel right of the graph
    b.append(f'<rect x="800.5" y="513.5" width="170" height="115" rx="4" fill="{PANEL}" stroke="#252a32"/>')
    b.append(f'<g opacity="0.9"><rect x="856" y="532" width="58" height="40" rx="8" fill="none" stroke="#3a414d" stroke-width="3"/>'
             f'<circle cx="885" cy="552" r="11" fill="none" stroke="{ACCENT_DEEP}" stroke-width="4"/>'
             f'<circle cx="885" cy="552" r="3.5" fill="{ACCENT_DEEP}"/><circle cx="905" cy="539" r="2" fill="#6b2a2a"/></g>')
    # (what the open recording holds is written under the icon by the window itself)
    svg("421_background", W, H, "\n".join(s for s in b if 'font-size="1"' not in s), True)


def main():
    global LANG
    for LANG in WORDS:
        write_all()
    LANG = "en"
    qrc = ['<!DOCTYPE RCC><RCC version="1.0">', '<qresource prefix="/">']
    qrc += [f'  <file>skin/{f}</file>' for f in sorted(files)]
    qrc += ['</qresource>', '</RCC>', '']
    with open(os.path.join(HERE, "..", "skin.qrc"), "w", encoding="utf-8") as f:
        f.write("\n".join(qrc))


def write_all():
    background()
    app_icon()
    glyph_pair(469, 470, "play", 15, 17, g_play)
    svg("511_pause", 15, 17, g_pause(15, 17, GLYPH))
    glyph_pair(466, 467, "open", 19, 17, g_open)
    glyph_pair(489, 490, "stop", 15, 17, g_stop)
    glyph_pair(472, 473, "prev", 31, 17, lambda w, h, c: g_skip(w, h, c, True))
    glyph_pair(460, 461, "next", 31, 17, lambda w, h, c: g_skip(w, h, c, False))
    glyph_pair(478, 479, "back", 25, 16, lambda w, h, c: g_seek(w, h, c, True))
    glyph_pair(481, 482, "forward", 25, 16, lambda w, h, c: g_seek(w, h, c, False))
    glyph_pair(496, 497, "zoom", 21, 21, g_zoom)
    glyph_pair(484, 485, "settings", 21, 21, g_gear)
    glyph_pair(425, 426, "capture", 30, 20, g_camera)
    svg("424_brightness_icon", 24, 25, g_sun(24, 25, TEXT_DIM))
    title_button(451, 452, "minimize")
    title_button(440, 441, "fullscreen")
    title_button(434, 435, "close")
    title_button(502, 503, "restore")
    kind_buttons()
    view_buttons()
    choice_boxes()
    toggle_icons()
    download_button()
    sliders()


if __name__ == "__main__":
    main()
