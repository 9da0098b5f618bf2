#!/usr/bin/env python3
# Reads the keys our scanner logged from a screenshot of the main window:
# read-keys.py SHOT.png X Y W H  (the main window's client area in the shot).
# Prints the keys as text (an unknown key as [column/row]).
import subprocess, sys

png, cx, cy, cw, ch = sys.argv[1], *map(int, sys.argv[2:6])
W, H = map(int, subprocess.check_output(['identify', '-format', '%w %h', png]).split())
g = subprocess.check_output(['convert', png, '-colorspace', 'gray', '-depth', '8', 'gray:-'])
lit = lambda x, y: g[y * W + x] > 40

# The screen view: the black area in the middle of the client area.
mx, my = cx + cw // 2, cy + ch // 2
y0 = my
y0 = my
while y0 > cy and not lit(mx, y0 - 1): y0 -= 1
y1 = my
while y1 < cy + ch - 1 and not lit(mx, y1 + 1): y1 += 1
x0 = mx
while x0 > cx and not lit(x0 - 1, my): x0 -= 1
x1 = mx
while x1 < cx + cw - 1 and not lit(x1 + 1, my): x1 += 1
w, h = x1 - x0 + 1, y1 - y0 + 1
s = min(w // 288, h // 256)
ox, oy = x0 + (w - 288 * s) // 2, y0 + (h - 256 * s) // 2

def byte(row, index):
    v = 0
    for bit in range(6):
        x, y = ox + (index * 6 + bit) * s + s // 2, oy + row * s + s // 2
        if lit(x, y): v |= 1 << bit
    return v

table = {}
for keys, mask, first in (("qwertyuiop", 0x04, 0), ("asdfghjkl;", 0x08, 0),
                          ("zxcvbnm", 0x10, 1), ("1234567890", 0x02, 0)):
    for i, c in enumerate(keys):
        table[(first + i, mask)] = c
table[(0, 0x10)] = ' '
table[(14, 0x10)] = '\n'
out = []
for k in range(256):
    row, index = 32 + 2 * (k // 16), (k % 16) * 2
    a, b = byte(row, index), byte(row, index + 1)
    if not (a & 0x20 and b & 0x20): break
    column, shift, rows = (a & 0x1F) >> 1, a & 1, b & 0x1F
    c = table.get((column, rows))
    if c is None: out.append('[%d/%02x]' % (column, rows)); continue
    out.append(c.upper() if shift and c.isalpha() else ({';': ':'}.get(c, c) if shift else c))
print(''.join(out))
print('keys=%d scale=%d origin=%d,%d' % (len(out), s, ox, oy), file=sys.stderr)
