#!/usr/bin/env python3
"""Writes kelkel2_defaults.ini: the display configuration file with the default values, built
independently of the program (Python's cp932 codec and struct) as the expected bytes."""
import struct
import sys


def text(s):
    b = s.encode("cp932")
    return struct.pack("<H", len(b)) + b


field_rows = [
    ("ID", "Ｉ　Ｄ：", 0, 0, 1),
    ("件名", "件　名：", 1, 1, 2),
    ("差出人", "差出人：", 1, 1, 3),
    ("ＣＣ", "Ｃ　Ｃ：", 1, 1, 4),
    ("日時", "日　時：", 1, 1, 5),
    ("内容", "内　容：\r\n", 1, 1, 6),
    ("", "", 0, 0, 0),
    ("", "-" * 65, 0, 0, 0),
    ("", "", 0, 0, 0),
    ("", "", 0, 0, 0),
    ("", "", 0, 0, 0),
]
colours = [
    ("検索部分", 0xE0E0E0),
    ("データ部分", 0xC0FFFF),
    ("検索結果", 0xC0FFC0),
    ("コード入力", 0xC0E0FF),
    ("コード表示", 0xC0FFFF),
] + [("", 0)] * 16
numbers = [5, 38, 14, 11, 9] + [0] * 6

out = struct.pack("<h", 1)
for name, label, show_label, show_value, order in field_rows:
    out += text(name) + text(label) + struct.pack("<hhh", show_label, show_value, order)
for name, colour in colours:
    out += text(name) + struct.pack("<I", colour)
out += struct.pack("<11h", *numbers)
assert len(out) == 445, len(out)
with open(sys.argv[1] if len(sys.argv) > 1 else "kelkel2_defaults.ini", "wb") as f:
    f.write(out)
