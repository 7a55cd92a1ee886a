#!/usr/bin/env python3
"""Writes TORV.EXE: a DOS program header in front of the flat image the linker made.

    mzexe.py NAME MAP IMAGE EXE

NAME is the program's name for the report, MAP is the link map, IMAGE the flat image (code from offset 0, the data segment's file part on
the next paragraph). The header names SS:SP (the data segment and the top of its stack) and CS:IP
(the start-up at offset 0); no relocation is needed because the start-up copies SS into DS and
ES. Both segments' sizes are reported; either one over 64 KB fails the build.
"""
import re
import struct
import sys

SEGMENT_BYTES = 0x10000
HEADER_PARAGRAPHS = 2  # 32 bytes: the 28-byte header with no relocations, rounded up


def read_map(path):
    sections = {}
    symbols = {}
    section_line = re.compile(r"^\.(text|data|bss)\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)")
    symbol_line = re.compile(r"^\s+0x([0-9a-fA-F]+)\s+(__\w+) = ")
    with open(path) as map_file:
        for line in map_file:
            m = section_line.match(line)
            if m:
                sections[m.group(1)] = (int(m.group(2), 16), int(m.group(3), 16))
                continue
            m = symbol_line.match(line)
            if m:
                symbols[m.group(2)] = int(m.group(1), 16)
    return sections, symbols


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: mzexe.py NAME MAP IMAGE EXE")
    name, map_path, image_path, exe_path = sys.argv[1:]
    sections, symbols = read_map(map_path)
    for symbol in ("__code_bytes", "__data_paragraph", "__bss_start", "__bss_end", "__stack_top"):
        if symbol not in symbols:
            sys.exit(f"mzexe.py: {symbol} is missing from the link map {map_path}")
    code_bytes = symbols["__code_bytes"]
    data_paragraph = symbols["__data_paragraph"]
    file_data_bytes = sections.get("data", (0, 0))[1]
    bss_bytes = symbols["__bss_end"] - symbols["__bss_start"]
    stack_top = symbols["__stack_top"]
    stack_bytes = stack_top - symbols["__bss_end"]
    data_bytes = stack_top

    print(f"{name}.EXE code segment: {code_bytes} bytes of {SEGMENT_BYTES}")
    print(f"{name}.EXE data segment: {data_bytes} bytes of {SEGMENT_BYTES} "
          f"(constants and data {file_data_bytes}, bss {bss_bytes}, stack {stack_bytes})")
    failed = False
    if code_bytes > SEGMENT_BYTES:
        print(f"error: {name}.EXE: the code is {code_bytes - SEGMENT_BYTES} bytes over its 64 KB segment",
              file=sys.stderr)
        failed = True
    # SP starts at the stack's top and must stay below 64 KB (see dos/startup.S).
    if data_bytes > SEGMENT_BYTES - 16:
        print(f"error: {name}.EXE: the data segment is {data_bytes - (SEGMENT_BYTES - 16)} bytes over its "
              f"{SEGMENT_BYTES - 16} bytes (64 KB less the paragraph that keeps SP below it)",
              file=sys.stderr)
        failed = True
    if failed:
        sys.exit(1)

    with open(image_path, "rb") as image_file:
        image = image_file.read()
    load_bytes = data_paragraph * 16 + file_data_bytes
    if len(image) > load_bytes:
        sys.exit(f"mzexe.py: the image has {len(image)} bytes, the map accounts for {load_bytes}")
    image = image.ljust(load_bytes, b"\0")

    file_bytes = HEADER_PARAGRAPHS * 16 + len(image)
    pages = (file_bytes + 511) // 512
    last_page_bytes = file_bytes % 512
    # Memory past the loaded image: bss and the stack, all the program ever needs; asking for no
    # more leaves the rest of memory free.
    extra_paragraphs = (data_bytes - file_data_bytes + 15) // 16
    header = struct.pack(
        "<2s13H",
        b"MZ",
        last_page_bytes,
        pages,
        0,                   # relocations
        HEADER_PARAGRAPHS,
        extra_paragraphs,    # minimum allocation
        extra_paragraphs,    # maximum allocation
        data_paragraph,      # SS, relative to the load segment
        stack_top,           # SP
        0,                   # checksum
        0,                   # IP: the start-up is the first code
        0,                   # CS
        0x1C,                # the (empty) relocation table follows the header
        0,                   # overlay number
    )
    header = header.ljust(HEADER_PARAGRAPHS * 16, b"\0")
    with open(exe_path, "wb") as exe_file:
        exe_file.write(header + image)


if __name__ == "__main__":
    main()
