#!/usr/bin/env python3
"""Turns a photo into a face and prints its packed text: photo_to_face.py PHOTO"""
import sys

from PIL import Image

import pictopak

with Image.open(sys.argv[1]) as photo:
    face = pictopak.Face.from_image(photo)  # centred square, sharpened, Otsu's threshold
print(face)  # the face, drawn in the terminal
print(face.packed, end="")  # the packed text, ready for a mail header
