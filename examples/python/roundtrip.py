#!/usr/bin/env python3
"""Packs the face text read from standard input with libpictopak, prints the
packed text, then unpacks that and prints the face text it gives back."""
import ctypes
import sys

lib = ctypes.CDLL("libpictopak.so.1")
for entry in (lib.pictopak, lib.unpictopak):
    entry.argtypes = [ctypes.c_char_p]
    entry.restype = ctypes.c_int32

face = sys.stdin.buffer.read()
buf = ctypes.create_string_buffer(face, max(len(face) + 1, 1057))
if lib.pictopak(buf) < 0:
    sys.exit("roundtrip.py: fewer than 576 hexadecimal digits")
sys.stdout.buffer.write(buf.value)
if lib.unpictopak(buf) != 0:
    sys.exit("roundtrip.py: packed text too large")
sys.stdout.buffer.write(buf.value)
