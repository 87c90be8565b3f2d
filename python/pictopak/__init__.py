"""pictopak: packs a 48x48 one-bit picture of a face into a short run of
printable characters, and unpacks it again, bit-exactly.

    >>> import pictopak
    >>> packed = pictopak.pack(open("face.txt").read())   # face text to packed text
    >>> face = pictopak.Face.from_packed(packed)
    >>> face[10, 20], face.rows[20], face.text
    >>> print(face)                                       # drawn in half blocks

The module calls the shared library libpictopak.so.1 through ctypes: found
by the dynamic loader, or at the path in the environment variable
PICTOPAK_LIBRARY. Every call holds one lock, so threads may share it.
Pillow (Face.from_image, Face.to_image) and NumPy (Face.from_array,
Face.to_array) are needed only by the conversions that use them.
"""

from ._codec import (
    Error,
    ExcessDigitsWarning,
    MissingDigitsError,
    PackedTextTooLongError,
    pack,
    unpack,
)
from ._face import SIDE, Face
from ._library import SONAME

__version__ = "1.0.0"

__all__ = [
    "Error",
    "ExcessDigitsWarning",
    "Face",
    "MissingDigitsError",
    "PackedTextTooLongError",
    "SIDE",
    "SONAME",
    "pack",
    "unpack",
]
