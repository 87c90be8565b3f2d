"""pack and unpack: the two entry points with Python's errors and warnings."""

from __future__ import annotations

import warnings
from typing import Union

from . import _library

Text = Union[str, bytes, bytearray, memoryview]


class Error(ValueError):
    """A text the library cannot use. ``status`` is the C status code."""

    status: int = 0


class MissingDigitsError(Error):
    """A face text with fewer than 576 hexadecimal digits."""

    status = _library.STATUS_MISSING_DIGITS


class PackedTextTooLongError(Error):
    """A packed text whose number needs more than 576 base-256 digits."""

    status = _library.STATUS_OVERFLOW


class ExcessDigitsWarning(UserWarning):
    """A face text with more than 576 hexadecimal digits: the first 576 were
    used and the rest ignored."""


MISSING_DIGITS_MESSAGE = "too few hexadecimal digits: a face needs 576"
OVERFLOW_MESSAGE = "packed text too long: its number needs more than 576 base-256 digits"
EXCESS_DIGITS_MESSAGE = "more than 576 hexadecimal digits; the first 576 were used"


def as_bytes(text: Text) -> bytes:
    """The text as the library reads it. Characters outside ASCII are never
    digits, so any encoding that keeps ASCII as it is will do; surrogatepass
    makes every str encodable."""
    if isinstance(text, str):
        return text.encode("utf-8", "surrogatepass")
    if isinstance(text, (bytes, bytearray, memoryview)):
        return bytes(text)
    raise TypeError(f"expected str or bytes, not {type(text).__name__}")


def pack(face_text: Text, *, _stacklevel: int = 2) -> str:
    """Packs a face text (576 hexadecimal digits, read leniently) into packed
    text. Raises MissingDigitsError with fewer than 576 digits; with more,
    packs the first 576 and warns with ExcessDigitsWarning."""
    status, out = _library.call("pictopak", as_bytes(face_text), _library.PACKED_MAX)
    if status == _library.STATUS_MISSING_DIGITS:
        raise MissingDigitsError(MISSING_DIGITS_MESSAGE)
    if status == _library.STATUS_EXCESS_DIGITS:
        warnings.warn(EXCESS_DIGITS_MESSAGE, ExcessDigitsWarning, stacklevel=_stacklevel)
    elif status != _library.STATUS_OK:
        raise RuntimeError(f"pictopak() returned the unknown status {status}")
    return out.decode("ascii")


def unpack(packed: Text) -> str:
    """Unpacks a packed text (characters other than "!" to "~" are skipped)
    into the canonical face text: 48 lines of "0xHHHH,0xHHHH,0xHHHH,".
    Raises PackedTextTooLongError when its number is too large. As in the
    library, a text without any digit is the number 0 and gives a face."""
    status, out = _library.call("unpictopak", as_bytes(packed), _library.FACE_TEXT_SIZE)
    if status == _library.STATUS_OVERFLOW:
        raise PackedTextTooLongError(OVERFLOW_MESSAGE)
    if status != _library.STATUS_OK:
        raise RuntimeError(f"unpictopak() returned the unknown status {status}")
    return out.decode("ascii")
