#!/usr/bin/env python3
"""Turns a page trace of a spread-out app library into the list of sections a start touches.

  start_order_list.py LINK_MAP PAGE_TRACE [BUILD_DIR] > start_order.txt

LINK_MAP is GNU ld's map of a link that gave each code and data section pages of its own
(output sections .text.spread and .rodata.spread); PAGE_TRACE has the offsets of the pages
a start touched, in the order it first touched them. Prints each touched section once, in
that order: its name, and after it the object file that holds it where the name is not
unique to one object file of the build. With BUILD_DIR, where the link's object files are,
each touched piece of code brings the sections of strings and constants it refers to.
"""
import bisect
import collections
import os
import re
import sys

import elf_refs

SPREAD = ('.text.spread', '.rodata.spread')
ENTRY = re.compile(r'^ (\.\S+)(?:\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*))?$')
CONTINUATION = re.compile(r'^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$')


def read_map(path):
    """Input sections of the map's memory map: (address, size, name, file, spread)."""
    sections = []
    output = None
    started = False
    pending = None
    for line in open(path, encoding='utf-8', errors='replace'):
        line = line.rstrip('\n')
        if line.startswith('Linker script and memory map'):
            started = True
            continue
        if not started:
            continue
        if line and not line[0].isspace():
            output = line.split()[0]
            pending = None
            continue
        m = ENTRY.match(line)
        if m:
            pending = None
            if m.group(2):
                sections.append((int(m.group(2), 16), int(m.group(3), 16), m.group(1),
                                 m.group(4).strip(), output in SPREAD))
            else:
                pending = m.group(1)
            continue
        m = CONTINUATION.match(line)
        if m and pending:
            sections.append((int(m.group(1), 16), int(m.group(2), 16), pending,
                             m.group(3).strip(), output in SPREAD))
        pending = None
    return sections


def archive_member(file):
    """(archive, member) of a map's "archive(member)", or (file, None)."""
    m = re.match(r'^(.*)\((.*)\)$', file)
    return m.groups() if m else (file, None)


def qualifier(file):
    """The object file as a linker script names it: archive:member, or the path."""
    archive, member = archive_member(file)
    return '%s:%s' % (archive, member) if member else file


def literal_refs(sections, build):
    """{(file, code section): [merge sections it refers to]} over the link's own objects."""
    refs = {}
    paths = set()
    for _, _, _, file, _ in sections:
        if not file.startswith('/'):
            paths.add(archive_member(file)[0])
    for path in sorted(paths):
        full = os.path.join(build, path)
        if os.path.isfile(full):
            refs.update({(path + k[0][len(full):], k[1]): v for k, v in elf_refs.object_refs(full).items()})
    return refs


def main():
    sections = read_map(sys.argv[1])
    refs = literal_refs(sections, sys.argv[3]) if len(sys.argv) > 3 else {}
    holders = collections.defaultdict(set)
    for _, _, name, file, _ in sections:
        holders[name].add(file)
    spread = sorted(s for s in sections if s[4] and s[1])
    starts = [s[0] for s in spread]
    seen = set()

    def emit(name, file):
        # Objects of the build are named by their path in it; the C runtime's own objects
        # lie outside it, and their few sections go by name alone.
        if len(holders[name]) > 1 and not file.startswith('/'):
            entry = '%s %s' % (name, qualifier(file))
        else:
            entry = name
        if entry not in seen:
            seen.add(entry)
            print(entry)

    for line in open(sys.argv[2]):
        page = int(line, 16)
        # Every section on the page: each section starts a page of its own, but the linker
        # packs merged strings and constants right after the section before them.
        on_page = []
        i = bisect.bisect_right(starts, page + 4095) - 1
        while i >= 0 and spread[i][0] + spread[i][1] > page:
            on_page.append(spread[i])
            i -= 1
        for _, _, name, file, _ in reversed(on_page):
            emit(name, file)
            for literal in refs.get((file, name), []):
                emit(literal, file)


if __name__ == '__main__':
    main()
