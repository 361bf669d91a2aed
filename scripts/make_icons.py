#!/usr/bin/env python3
"""Draws the program's toolbar, tool and panel button pictures as XPM data.

Writes src/resources/IconData.cpp: every picture at 16 x 16 and 32 x 32
pixels, drawn from simple shapes in a unit square so both sizes match.
Run it again after changing a picture; the output is committed.
"""
import math
import os

PALETTE = {
    'k': '#202020',  # outline
    'w': '#FFFFFF',
    'g': '#808080',
    'l': '#C0C0C0',
    'r': '#D02020',
    'G': '#20A020',
    'b': '#2050D0',
    'y': '#E0B000',
    'o': '#E07000',
    'c': '#20A0C0',
    'p': '#9040C0',
}


class Canvas:
    def __init__(self, size):
        self.n = size
        self.px = [['.'] * size for _ in range(size)]

    def _p(self, u):
        return int(round(u * (self.n - 1)))

    def dot(self, x, y, c):
        x, y = self._p(x), self._p(y)
        if 0 <= x < self.n and 0 <= y < self.n:
            self.px[y][x] = c

    def ipix(self, x, y, c):
        if 0 <= x < self.n and 0 <= y < self.n:
            self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c, w=1):
        ax, ay, bx, by = self._p(x0), self._p(y0), self._p(x1), self._p(y1)
        steps = max(abs(bx - ax), abs(by - ay), 1)
        thick = max(1, w * self.n // 16)
        for i in range(steps + 1):
            x = ax + (bx - ax) * i / steps
            y = ay + (by - ay) * i / steps
            for dx in range(thick):
                for dy in range(thick):
                    self.ipix(int(round(x)) + dx - thick // 2, int(round(y)) + dy - thick // 2, c)

    def poly(self, pts, c, closed=True):
        for i in range(len(pts) - (0 if closed else 1)):
            a, b = pts[i], pts[(i + 1) % len(pts)]
            self.line(a[0], a[1], b[0], b[1], c)

    def fill_poly(self, pts, c):
        n = self.n
        for py in range(n):
            for px in range(n):
                x, y = (px + 0.5) / n, (py + 0.5) / n
                inside = False
                for i in range(len(pts)):
                    (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % len(pts)]
                    if (y0 > y) != (y1 > y) and x < (x1 - x0) * (y - y0) / (y1 - y0) + x0:
                        inside = not inside
                if inside:
                    self.px[py][px] = c

    def rect(self, x0, y0, x1, y1, c, fill=None):
        if fill:
            self.fill_poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], fill)
        self.poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], c)

    def ellipse(self, cx, cy, rx, ry, c, fill=None, a0=0, a1=360):
        pts = [(cx + rx * math.cos(math.radians(a)), cy + ry * math.sin(math.radians(a)))
               for a in range(a0, a1 + 1, 10)]
        if fill:
            self.fill_poly(pts, fill)
        self.poly(pts, c, closed=(a1 - a0 >= 360))

    def text_bar(self, x0, y, x1, c):
        self.line(x0, y, x1, y, c)

    def arrow(self, x0, y0, x1, y1, c):
        self.line(x0, y0, x1, y1, c)
        ang = math.atan2(y1 - y0, x1 - x0)
        for da in (2.5, -2.5):
            self.line(x1, y1, x1 + 0.25 * math.cos(ang + da), y1 + 0.25 * math.sin(ang + da), c)


# --- the pictures ------------------------------------------------------------

def box(c):
    c.fill_poly([(0.15, 0.35), (0.65, 0.35), (0.65, 0.9), (0.15, 0.9)], 'l')
    c.poly([(0.15, 0.35), (0.35, 0.1), (0.9, 0.1), (0.65, 0.35)], 'k')
    c.poly([(0.65, 0.35), (0.9, 0.1), (0.9, 0.65), (0.65, 0.9)], 'k')
    c.rect(0.15, 0.35, 0.65, 0.9, 'k')


def cylinder(c):
    c.rect(0.2, 0.22, 0.8, 0.8, 'l', fill='l')
    c.ellipse(0.5, 0.8, 0.3, 0.12, 'k', fill='l', a0=0, a1=180)
    c.line(0.2, 0.22, 0.2, 0.8, 'k')
    c.line(0.8, 0.22, 0.8, 0.8, 'k')
    c.ellipse(0.5, 0.22, 0.3, 0.12, 'k', fill='w')


def extrude(c):
    c.rect(0.1, 0.55, 0.6, 0.9, 'k', fill='l')
    c.rect(0.4, 0.1, 0.9, 0.45, 'k')
    c.arrow(0.35, 0.55, 0.6, 0.25, 'r')


def lathe(c):
    c.line(0.5, 0.05, 0.5, 0.95, 'g')
    c.poly([(0.5, 0.1), (0.75, 0.2), (0.62, 0.5), (0.85, 0.8), (0.5, 0.9)], 'k', closed=False)
    c.ellipse(0.5, 0.5, 0.4, 0.1, 'b', a0=0, a1=180)


def loft(c):
    c.poly([(0.1, 0.85), (0.35, 0.4), (0.65, 0.6), (0.9, 0.15)], 'g', closed=False)
    for (x, y) in ((0.1, 0.85), (0.5, 0.5), (0.9, 0.15)):
        c.ellipse(x, y, 0.1, 0.1, 'k', fill='l')


def mapping(c):
    c.rect(0.1, 0.1, 0.9, 0.9, 'k', fill='w')
    for i in (0.3, 0.5, 0.7):
        c.line(i, 0.1, i, 0.9, 'c')
        c.line(0.1, i, 0.9, i, 'c')
    c.poly([(0.2, 0.8), (0.5, 0.2), (0.8, 0.8)], 'r')


def move(c):
    c.arrow(0.5, 0.5, 0.5, 0.08, 'k')
    c.arrow(0.5, 0.5, 0.5, 0.92, 'k')
    c.arrow(0.5, 0.5, 0.08, 0.5, 'k')
    c.arrow(0.5, 0.5, 0.92, 0.5, 'k')


def plane(c):
    c.fill_poly([(0.05, 0.75), (0.35, 0.3), (0.95, 0.3), (0.65, 0.75)], 'l')
    c.poly([(0.05, 0.75), (0.35, 0.3), (0.95, 0.3), (0.65, 0.75)], 'k')
    c.line(0.2, 0.52, 0.8, 0.52, 'g')
    c.line(0.5, 0.3, 0.35, 0.75, 'g')


def polygon(c):
    pts = [(0.15, 0.75), (0.3, 0.15), (0.75, 0.1), (0.9, 0.55), (0.55, 0.9)]
    c.fill_poly(pts, 'l')
    c.poly(pts, 'k')
    for p in pts:
        c.rect(p[0] - 0.05, p[1] - 0.05, p[0] + 0.05, p[1] + 0.05, 'r')


def rotate(c):
    c.ellipse(0.5, 0.5, 0.35, 0.35, 'k', a0=30, a1=330)
    c.arrow(0.8, 0.32, 0.82, 0.35, 'k')
    c.dot(0.5, 0.5, 'r')


def scale(c):
    c.rect(0.1, 0.45, 0.55, 0.9, 'k', fill='l')
    c.rect(0.1, 0.1, 0.9, 0.9, 'g')
    c.arrow(0.45, 0.55, 0.85, 0.15, 'r')


def select_group(c):
    c.rect(0.05, 0.05, 0.95, 0.95, 'b')
    c.poly([(0.2, 0.8), (0.2, 0.3), (0.5, 0.2), (0.8, 0.5), (0.6, 0.8)], 'k')
    c.line(0.2, 0.3, 0.6, 0.8, 'k')
    c.line(0.5, 0.2, 0.6, 0.8, 'k')


def select_polygon(c):
    pts = [(0.15, 0.8), (0.15, 0.3), (0.5, 0.15), (0.85, 0.4), (0.7, 0.85)]
    c.fill_poly(pts, 'r')
    c.poly(pts, 'k')
    c.line(0.15, 0.3, 0.7, 0.85, 'k')


def select_triangle(c):
    pts = [(0.1, 0.85), (0.5, 0.15), (0.9, 0.85)]
    c.fill_poly(pts, 'r')
    c.poly(pts, 'k')


def select_vertex(c):
    c.poly([(0.1, 0.85), (0.5, 0.15), (0.9, 0.85)], 'g')
    c.rect(0.38, 0.05, 0.62, 0.28, 'k', fill='r')


def sphere(c):
    c.ellipse(0.5, 0.5, 0.42, 0.42, 'k', fill='l')
    c.ellipse(0.5, 0.5, 0.42, 0.15, 'g')
    c.ellipse(0.5, 0.5, 0.15, 0.42, 'g')


def torus(c):
    c.ellipse(0.5, 0.5, 0.44, 0.3, 'k', fill='l')
    c.ellipse(0.5, 0.5, 0.18, 0.1, 'k', fill='w')


def tube(c):
    c.rect(0.15, 0.25, 0.85, 0.8, 'l', fill='l')
    c.line(0.15, 0.25, 0.15, 0.8, 'k')
    c.line(0.85, 0.25, 0.85, 0.8, 'k')
    c.ellipse(0.5, 0.8, 0.35, 0.12, 'k', a0=0, a1=180)
    c.ellipse(0.5, 0.25, 0.35, 0.12, 'k', fill='g')
    c.ellipse(0.5, 0.25, 0.17, 0.06, 'k', fill='w')


def rename(c):
    c.rect(0.05, 0.3, 0.95, 0.7, 'k', fill='w')
    c.line(0.2, 0.5, 0.55, 0.5, 'g')
    c.line(0.7, 0.2, 0.7, 0.8, 'k')


def assign(c):
    c.ellipse(0.35, 0.6, 0.25, 0.25, 'k', fill='o')
    c.arrow(0.55, 0.4, 0.9, 0.1, 'k')


def delete(c):
    c.line(0.15, 0.15, 0.85, 0.85, 'r', 2)
    c.line(0.85, 0.15, 0.15, 0.85, 'r', 2)


def new(c):
    c.poly([(0.2, 0.05), (0.65, 0.05), (0.85, 0.25), (0.85, 0.95), (0.2, 0.95)], 'k')
    c.fill_poly([(0.2, 0.05), (0.65, 0.05), (0.85, 0.25), (0.85, 0.95), (0.2, 0.95)], 'w')
    c.poly([(0.2, 0.05), (0.65, 0.05), (0.85, 0.25), (0.85, 0.95), (0.2, 0.95)], 'k')
    c.line(0.65, 0.05, 0.65, 0.25, 'k')
    c.line(0.65, 0.25, 0.85, 0.25, 'k')


def reload(c):
    c.ellipse(0.5, 0.5, 0.35, 0.35, 'G', a0=60, a1=360)
    c.arrow(0.68, 0.2, 0.72, 0.22, 'G')


def deselect(c):
    c.rect(0.1, 0.1, 0.9, 0.9, 'g')
    c.line(0.1, 0.9, 0.9, 0.1, 'r')


def hide(c):
    c.ellipse(0.5, 0.5, 0.42, 0.25, 'k')
    c.ellipse(0.5, 0.5, 0.12, 0.12, 'k', fill='k')
    c.line(0.1, 0.9, 0.9, 0.1, 'r')


def unhide(c):
    c.ellipse(0.5, 0.5, 0.42, 0.25, 'k', fill='w')
    c.ellipse(0.5, 0.5, 0.12, 0.12, 'b', fill='b')


def isolate(c):
    c.rect(0.05, 0.05, 0.45, 0.45, 'g')
    c.rect(0.55, 0.55, 0.95, 0.95, 'k', fill='r')


def regroup(c):
    c.rect(0.05, 0.05, 0.5, 0.5, 'g')
    c.rect(0.4, 0.4, 0.95, 0.95, 'k', fill='y')


def select_by(c):
    c.rect(0.05, 0.05, 0.95, 0.95, 'b')
    c.ellipse(0.5, 0.5, 0.25, 0.25, 'k', fill='y')


def doc_new(c):
    new(c)


def doc_open(c):
    c.fill_poly([(0.05, 0.3), (0.4, 0.3), (0.5, 0.4), (0.9, 0.4), (0.9, 0.85), (0.05, 0.85)], 'y')
    c.poly([(0.05, 0.3), (0.4, 0.3), (0.5, 0.4), (0.9, 0.4), (0.9, 0.85), (0.05, 0.85)], 'k')


def doc_save(c):
    c.rect(0.1, 0.1, 0.9, 0.9, 'k', fill='b')
    c.rect(0.25, 0.1, 0.75, 0.4, 'k', fill='w')
    c.rect(0.3, 0.6, 0.7, 0.9, 'k', fill='l')


def undo(c):
    c.ellipse(0.55, 0.6, 0.3, 0.25, 'b', a0=180, a1=360)
    c.arrow(0.6, 0.35, 0.2, 0.55, 'b')


def redo(c):
    c.ellipse(0.45, 0.6, 0.3, 0.25, 'b', a0=180, a1=360)
    c.arrow(0.4, 0.35, 0.8, 0.55, 'b')


def panel(c, mark):
    c.rect(0.08, 0.1, 0.92, 0.9, 'k', fill='w')
    c.rect(0.08, 0.1, 0.92, 0.28, 'k', fill='b')
    for y in (0.45, 0.6, 0.75):
        c.line(0.2, y, 0.8, y, mark)


def groups_panel(c):
    panel(c, 'g')


def smoothing_panel(c):
    panel(c, 'c')


def materials_panel(c):
    panel(c, 'o')


def tools_panel(c):
    c.rect(0.08, 0.1, 0.92, 0.9, 'k', fill='w')
    for x in (0.3, 0.7):
        for y in (0.3, 0.7):
            c.rect(x - 0.12, y - 0.12, x + 0.12, y + 0.12, 'k', fill='l')


def snap(c):
    for i in (0.2, 0.5, 0.8):
        c.line(i, 0.05, i, 0.95, 'g')
        c.line(0.05, i, 0.95, i, 'g')
    c.rect(0.4, 0.4, 0.6, 0.6, 'k', fill='r')


def mirror(c, vertical, clone):
    if vertical:
        c.line(0.05, 0.5, 0.95, 0.5, 'g')
        c.poly([(0.2, 0.4), (0.5, 0.1), (0.8, 0.4)], 'k')
        c.poly([(0.2, 0.6), (0.5, 0.9), (0.8, 0.6)], 'r' if clone else 'g')
    else:
        c.line(0.5, 0.05, 0.5, 0.95, 'g')
        c.poly([(0.4, 0.2), (0.1, 0.5), (0.4, 0.8)], 'k')
        c.poly([(0.6, 0.2), (0.9, 0.5), (0.6, 0.8)], 'r' if clone else 'g')
    if clone:
        c.rect(0.02, 0.02, 0.2, 0.2, 'G', fill='G')


def flatten(c, axis):
    c.rect(0.1, 0.4, 0.9, 0.6, 'k', fill='l')
    colour = {'X': 'r', 'Y': 'G', 'Z': 'b'}[axis]
    c.arrow(0.5, 0.05, 0.5, 0.35, colour)
    c.arrow(0.5, 0.95, 0.5, 0.65, colour)


def new_smoothing(c):
    c.ellipse(0.45, 0.55, 0.35, 0.3, 'k', fill='c')
    c.line(0.75, 0.05, 0.75, 0.35, 'G', 2)
    c.line(0.6, 0.2, 0.9, 0.2, 'G', 2)


def remove_smoothing(c):
    c.poly([(0.1, 0.8), (0.3, 0.3), (0.6, 0.6), (0.9, 0.2)], 'k', closed=False)
    c.line(0.6, 0.05, 0.95, 0.4, 'r')


def auto_smooth(c):
    c.ellipse(0.5, 0.6, 0.4, 0.3, 'k', fill='c', a0=180, a1=360)
    c.line(0.1, 0.6, 0.9, 0.6, 'k')
    c.rect(0.4, 0.7, 0.6, 0.9, 'y', fill='y')


def uv_editor(c):
    c.rect(0.05, 0.05, 0.95, 0.95, 'k', fill='w')
    c.poly([(0.2, 0.8), (0.45, 0.2), (0.8, 0.7)], 'r')
    c.text_bar(0.05, 0.95, 0.95, 'G')
    c.line(0.05, 0.05, 0.05, 0.95, 'r')


def animation(c):
    c.rect(0.05, 0.2, 0.95, 0.8, 'k', fill='g')
    for x in (0.15, 0.35, 0.55, 0.75):
        c.rect(x, 0.3, x + 0.12, 0.7, 'k', fill='w')


# resource number -> drawing; toolbar pictures are keyed by command number.
ICONS = {
    220: box, 221: cylinder, 222: extrude, 223: lathe, 224: loft, 225: mapping, 226: move, 227: plane,
    228: polygon, 229: rotate, 230: scale, 231: select_group, 232: select_polygon, 233: select_triangle,
    234: select_vertex, 235: sphere, 236: torus, 237: tube, 242: rename, 243: assign, 244: delete,
    245: new, 246: reload, 247: deselect, 248: hide, 249: unhide, 250: isolate, 251: regroup, 252: select_by,
    255: redo, 256: undo,
}
TOOLBAR = {
    57600: doc_new, 57601: doc_open, 57603: doc_save, 57643: undo, 57644: redo, 149: groups_panel,
    150: smoothing_panel, 22837: materials_panel, 148: tools_panel, 22826: snap,
    32839: lambda c: mirror(c, False, False), 32838: lambda c: mirror(c, True, False),
    32841: lambda c: mirror(c, False, True), 32840: lambda c: mirror(c, True, True),
    32831: lambda c: flatten(c, 'X'), 32832: lambda c: flatten(c, 'Y'), 32833: lambda c: flatten(c, 'Z'),
    32818: new_smoothing, 32823: remove_smoothing, 32861: auto_smooth, 32895: uv_editor, 33371: animation,
}


def xpm(name, draw, size):
    canvas = Canvas(size)
    draw(canvas)
    used = sorted({ch for row in canvas.px for ch in row if ch != '.'})
    lines = ['"%d %d %d 1",' % (size, size, len(used) + 1), '". c None",']
    lines += ['"%s c %s",' % (ch, PALETTE[ch]) for ch in used]
    lines += ['"%s",' % ''.join(row) for row in canvas.px]
    lines[-1] = lines[-1].rstrip(',')
    return 'const char* const %s[] = {\n    %s\n};\n' % (name, '\n    '.join(lines))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = ['// Generated by scripts/make_icons.py: the program\'s own button and toolbar',
           '// pictures as XPM data, 16 and 32 pixels square. Do not edit by hand.',
           '#include "resources/IconData.h"', '', 'namespace {']
    entries = []
    for kind, table in (('icon', ICONS), ('toolbar', TOOLBAR)):
        for number, draw in sorted(table.items()):
            for size in (16, 32):
                name = 'k_%s_%d_%d' % (kind, number, size)
                out.append(xpm(name, draw, size))
                entries.append('    {%s, %d, %d, %s},' % ('true' if kind == 'toolbar' else 'false', number, size, name))
    out.append('struct SIconEntry {\n    bool toolbar;\n    int number;\n    int size;\n    const char* const* xpm;\n};\n')
    out.append('const SIconEntry kIcons[] = {\n%s\n};\n}  // namespace\n' % '\n'.join(entries))
    out.append('''const char* const* FindIconXpm(bool toolbar, int number, int size) {
    for (const SIconEntry& entry : kIcons)
        if (entry.toolbar == toolbar && entry.number == number && entry.size == size) return entry.xpm;
    return nullptr;
}''')
    with open(os.path.join(root, 'src', 'resources', 'IconData.cpp'), 'w') as f:
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
