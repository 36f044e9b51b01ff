#!/usr/bin/env python3
"""Prints what a Windows program carries for Windows to read: each string of its version
record as NAME=VALUE, then every manifest as MANIFEST ID=ID and its text; or fails.

Usage: windows_resources.py PROGRAM.exe

Read from the file itself, so that a test needs neither Windows nor a tool that knows the
format: the version record is what Explorer's Properties show, the manifest what Windows
reads before it starts the program.
"""
import struct
import sys

RT_VERSION = 16
RT_MANIFEST = 24


class Image:
    """A PE file's bytes, read at the file offsets its sections' addresses map to."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not a Windows program: no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a Windows program: no PE header")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        # The data directories follow the fields, which are longer in a 64-bit image.
        directories = optional + (112 if magic == 0x20B else 96)
        self.resources = struct.unpack_from("<I", data, directories + 2 * 8)[0]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            size, address, raw_size, raw = struct.unpack_from("<8xIIII", data, table + 40 * i)
            self.sections.append((address, max(size, raw_size), raw))

    def offset(self, rva):
        for address, size, raw in self.sections:
            if address <= rva < address + size:
                return raw + rva - address
        raise ValueError(f"address {rva:#x} lies in no section")


def resource_entries(image):
    """Every resource as (type, id, bytes); names given as strings come as strings."""
    if not image.resources:
        return []
    base = image.offset(image.resources)
    data = image.data

    def entries(directory):
        named, numbered = struct.unpack_from("<12xHH", data, base + directory)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * i)
            if name & 0x80000000:
                at = base + (name & 0x7FFFFFFF)
                length = struct.unpack_from("<H", data, at)[0]
                name = data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            yield name, target

    found = []
    for kind, kinds in entries(0):
        for ident, languages in entries(kinds & 0x7FFFFFFF):
            for _, leaf in entries(languages & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                at = image.offset(rva)
                found.append((kind, ident, data[at:at + size]))
    return found


def version_strings(block):
    """The StringFileInfo strings of a VS_VERSIONINFO block, in their order."""
    strings = []

    def walk(at, end, depth):
        while at + 6 <= end:
            length, value_length, is_text = struct.unpack_from("<HHH", block, at)
            if length == 0:
                break
            key_end = at + 6
            while block[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = block[at + 6:key_end].decode("utf-16-le")
            value = (key_end + 2 + 3) & ~3
            node_end = at + length
            if depth == 3:  # VS_VERSIONINFO / StringFileInfo / a language's table / a string
                text = block[value:value + 2 * value_length].decode("utf-16-le") if is_text else ""
                strings.append((key, text.rstrip("\0")))
            else:
                children = value + (value_length * (2 if is_text else 1))
                children = (children + 3) & ~3
                if depth != 1 or key == "StringFileInfo":
                    walk(children, node_end, depth + 1)
            at = (node_end + 3) & ~3

    walk(0, len(block), 0)
    return strings


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as file:
        image = Image(file.read())
    for kind, ident, data in resource_entries(image):
        if kind == RT_VERSION:
            for key, text in version_strings(data):
                print(f"{key}={text}")
    for kind, ident, data in resource_entries(image):
        if kind == RT_MANIFEST:
            print(f"MANIFEST ID={ident}")
            print(data.decode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
