#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/TARGET/NAME) from the cases of the
test suite, in each target's input layout (see the comment at the top of each fuzz_*.cpp).
Run it again after a layout changes: python3 fuzz/make_seeds.py"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


# Command tails: the viewer's own (mode 0) and the table of every variable kind (mode 1).
viewer_tails = [b"", b" ?", b" /?", b" MAXWIDE=800 PICS", b" PICS MAXW=800", b" PICS maxWidth=800",
                b" 'PICS", b" PICS pfname=X", b" PICS 5s", b" PICS 65536", b" ''", b" ? ",
                b" PICS\\* 5", b" PICS 5 1 10 NO YES 640 TRUE FALSE",
                b" 'A B' FILE_DELAY=3 ERASE=N VGA=Y", b" PICS -1", b" PICS 0x10"]
for i, tail in enumerate(viewer_tails):
    put("arguments", "viewer_%02d" % i, b"\x00" + tail)
table_tails = [b" ABCDE 65535 Y 'a''b' 255 4294967295 -32768 -128 -2147483648 -8388608",
               b" Z5L='hello' C5L=ab U8L=12345678901234567890",
               b" U60=" + b"9" * 100, b" W=1 WIDE=2", b" FR=abc FO=toolongvalue",
               b" B4=TRUE B1=no", b" I1=128", b" I2=-32769", b" 'unterminated"]
for i, tail in enumerate(table_tails):
    put("arguments", "table_%02d" % i, b"\x01" + tail)
# A table of the fuzzer's own: a name "T", one entry "A" of storage 1, type U, size 2.
own = b"T" .replace(b"T", bytes([ord("T") | 0x80])) + b"\x01" + b"\x01" + bytes([ord("A") | 0x80]) + \
    b"\x01" + struct.pack("<H", 0) + b"\x00" + struct.pack("<H", 2)
put("arguments", "own_table", b"\x02" + bytes([len(own)]) + own + b"\x10" + b" 42")

# WRITE: formats of the suite with a few items (see fuzz_write.cpp for the layout).
def item_int(value, size=2, signed=True):
    return bytes([8 if signed else 0, size, 0, 0]) + value.to_bytes(size, "little", signed=signed)


def item_text(text, type_code=1):
    return bytes([type_code, len(text), 0, 0]) + text


def write_seed(format_text, items, target=0, size=10, count=0, position=0, record=0):
    head = bytes([target, size, count]) + struct.pack("<IH", position, record)
    return head + bytes([len(format_text)]) + format_text + bytes([len(items)]) + b"".join(items)


formats = [
    (b"'There are no Video modes available to TORV.'", []),
    (b"AIAIA\\", [item_text(b"a"), item_int(1), item_text(b"b"), item_int(2), item_text(b"c")]),
    (b"'Size: 'I'x'I", [item_int(640), item_int(480)]),
    (b"'Size: 'I'x'I", [item_int(640)]),
    (b"I5,I5.3,I2,I3.3,I", [item_int(42), item_int(-7), item_int(123), item_int(-5), item_int(-123)]),
    (b"I", [item_int(65535, signed=False)]),
    (b"Z,Z2,Z4.4,Z", [item_int(0x123), item_int(0x123), item_int(0x1F), item_text(b"AB")]),
    (b"A3,A8,A", [item_text(b"HELLO\x00", 13)] * 3),
    (b"3I4", [item_int(1), item_int(2), item_int(3)]),
    (b"2(I3,'-')", [item_int(1), item_int(2)]),
    (b"2(I3)", [item_int(i) for i in range(5)]),
    (b"((((((((((I))))))))))", [item_int(1)]),
    (b"(I", [item_int(1)]),
    (b"I0", [item_int(1)]),
    (b"I.3", [item_int(1)]),
    (b"A5.2", [item_text(b"x")]),
    (b"", []),
    (b"'it''s'|", []),
    (b"'x'2I2", [item_int(1), item_int(2)]),
    (b"'Size: 'I'x'I4,2(' #'Z2.2)", [item_int(640), item_int(480), item_int(1), item_int(2)]),
]
for i, (fmt, items) in enumerate(formats):
    put("write", "unit_%02d" % i, write_seed(fmt, items))
put("write", "internal_ab", write_seed(b"'AB'", [], target=2, size=10, count=0))
put("write", "internal_ab_cd", write_seed(b"'AB'/'CD'", [], target=2, size=10, count=0))
put("write", "internal_z_lw", write_seed(b"A", [item_text(b"hello")], target=0x1A, size=8, count=1))
put("write", "file_record", write_seed(b"'rec'I", [item_int(7)], target=1, position=3, record=100))
# A VmAddress item on the open data file and one in the memory form.
put("write", "vm_items", write_seed(b"Z,A", [bytes([0, 4, 0, 1]) + b"\x00\x02\x00",
                                             bytes([1, 3, 0, 2]) + b"\x00\x04\x00"]))

# Escape sequences of the suite, from a file (0) and from a pipe (1).
escapes = [b"A\x1b[A\r\n", b"\x1b", b"\x1b[A", b"\x1b[B\x1b[C\x1b[D", b"\x1b[15~", b"\x1b[10;20H",
           b"\x1b[H\x1b[0;0H", b"\x1b[;5H", b"\x1b[65z\x1b[400z", b"\x1b[65536z",
           b"\x1b[2}\x1b[1|\x1b[1{", b"\x1b[P\x1b[R\x1b[Z\x1b[n\x1b[p\x1b[u", b"\x1b[4h\x1b[4l",
           b"\x1b[5h", b"\x1b[\x7f\x1b[\x80", b"\x1bOP\x1bOS\x1bOq\x1bOz\x1bOM\x1bOW\x1bOl\x1bOp",
           b"\x1bOA", b"\x1bO1", b"\x1bx", b"\x1bxB", b"\x1b[K", b"\x1b[ ", b"\x1b[1:", b"\x1b[\x1b[A",
           b"\x1b[00000000000000000000065z", b"\x1b[" + b"1" * 30 + b"K", b"\x1b[1;2;3H",
           b"\x1b[70000;65537H", b"ABC", b"\r", b"\r\r\n", b"?\r"]
for i, e in enumerate(escapes):
    put("escapes", "file_%02d" % i, b"\x00" + e)
    put("escapes", "pipe_%02d" % i, b"\x01" + e)

# Names: operations on the scratch disk's entries (see fuzz_dos_names.cpp).
OPEN_FILE, FIND, CANONICAL, ATTRIBUTES, OPEN_UNIT, CLOSE_UNIT, FNAME, TEMP, CREATE = range(9)


def op(code, arg, path):
    return bytes([code, arg, len(path)]) + path


paths = [b"CAT.GIF", b"cat.gif", b"C:CAT.GIF", b"SUB\\INNER.GIF", b"SUB/DEEP/A.B", b"LONGPI~1.GIF",
         b"MIXED.GIF", b"MIXED~1.GIF", b"X.GIF", b"FIFO.GIF", b"LINK.GIF", b"GOOD.LNK",
         b"LOCKED.GIF", b"RO.GIF", b"..\\DISK\\CAT.GIF", b"SUB\\..\\DOG.GIF", b".\\NOEXT",
         b"LONGDI~1\\PIC.GIF", b"NUL", b"SUB\\NUL.GIF", b"D:CAT.GIF", b"A" * 70 + b".GIF",
         b"SUB\\" + b"B" * 74, b"*.GIF", b"SUB\\*.*", b"????????.???", b"NOSUCH\\X.GIF"]
for i, p in enumerate(paths):
    put("dos_names", "open_%02d" % i, op(OPEN_FILE, 0, p) + op(CANONICAL, 0, p) +
        op(ATTRIBUTES, 0, p))
    put("dos_names", "unit_%02d" % i, op(OPEN_UNIT, 1, p) + op(OPEN_UNIT, 2, p) +
        op(CLOSE_UNIT, 1, b"") + op(CLOSE_UNIT, 2, b""))
for i, p in enumerate([b"*.GIF", b"*.*", b"SUB\\*.GIF", b"X.GIF", b"LONGDI~1\\*.*",
                       b"A" * 78, b"A" * 79, b"SUB\\" + b"*" * 74, b"NOSUCH\\*.GIF"]):
    put("dos_names", "find_%02d" % i, op(FIND, 0x16, p) + op(FNAME, 0x36, p) + op(FNAME, 0x21, p))
put("dos_names", "create", op(CREATE, 1 | (1 << 3) | (2 << 6), b"NEW.GIF") +
    op(CREATE, 2 | (2 << 3) | (2 << 6), b"NEW.GIF") + op(CLOSE_UNIT, 1 | 8, b"") +
    op(CLOSE_UNIT, 2, b""))
put("dos_names", "temp", op(TEMP, 0, b"SUB\\") + op(CREATE, 3 | (4 << 3) | (2 << 6), b"SUB\\") +
    op(CLOSE_UNIT, 3, b""))
