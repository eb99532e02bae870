"""Which mergeable string and constant sections each code section of an object refers to.

The linker keeps one copy of equal strings and constants of all the object files, so a
page trace cannot tell which code's literals a start touched; the relocations of the code
it touched can.
"""
import struct

SHT_SYMTAB = 2
SHT_RELA = 4
SHF_MERGE = 0x10


def _elf_refs(data):
    """{code section name: [merge section names, in order of first reference]}"""
    if data[:4] != b'\x7fELF' or data[4] != 2 or data[5] != 1:
        return {}
    shoff, = struct.unpack_from('<Q', data, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from('<HHH', data, 0x3a)
    sections = []
    for i in range(shnum):
        name, type_, flags, _, offset, size, link, info, _, entsize = struct.unpack_from(
            '<IIQQQQIIQQ', data, shoff + i * shentsize)
        sections.append((name, type_, flags, offset, size, link, info, entsize))
    names_at = sections[shstrndx][3]

    def cstr(at):
        return data[at:data.index(b'\0', at)].decode('utf-8', 'replace')

    names = [cstr(names_at + s[0]) for s in sections]
    symbol_section = []
    for s in sections:
        if s[1] == SHT_SYMTAB:
            for at in range(s[3], s[3] + s[4], 24):
                shndx, = struct.unpack_from('<H', data, at + 6)
                symbol_section.append(shndx)
            break
    refs = {}
    for s in sections:
        if s[1] != SHT_RELA or not names[s[6]].startswith('.text'):
            continue
        found = refs.setdefault(names[s[6]], [])
        for at in range(s[3], s[3] + s[4], 24):
            info, = struct.unpack_from('<Q', data, at + 8)
            symbol = info >> 32
            if symbol >= len(symbol_section):
                continue
            target = symbol_section[symbol]
            if 0 < target < len(sections) and sections[target][2] & SHF_MERGE:
                if names[target] not in found:
                    found.append(names[target])
    return refs


def object_refs(path):
    """{(file as the link map names it, code section): [merge sections]} of an object or archive."""
    data = open(path, 'rb').read()
    if not data.startswith(b'!<arch>\n'):
        return {(path, k): v for k, v in _elf_refs(data).items()}
    out = {}
    long_names = b''
    at = 8
    while at + 60 <= len(data):
        header = data[at:at + 60]
        name = header[:16].decode().strip()
        size = int(header[48:58].decode().strip())
        body = data[at + 60:at + 60 + size]
        if name == '//':
            long_names = body
        elif name not in ('/', '/SYM64/'):
            if name.startswith('/') and name[1:].isdigit():
                start = int(name[1:])
                name = long_names[start:long_names.index(b'/\n', start)].decode()
            else:
                name = name.rstrip('/')
            for k, v in _elf_refs(body).items():
                out[('%s(%s)' % (path, name), k)] = v
        at += 60 + size + (size & 1)
    return out
