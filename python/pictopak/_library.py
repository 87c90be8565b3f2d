"""The shared library, loaded once, and its two entry points behind one lock.

The library keeps its working state in process-wide storage, so two calls
must never overlap: every call from this package goes through ``call``,
which holds one lock for the whole call.
"""

from __future__ import annotations

import ctypes
import os
import threading

SONAME = "libpictopak.so.1"
ENVIRONMENT = "PICTOPAK_LIBRARY"

STATUS_OK = 0
STATUS_EXCESS_DIGITS = 1
STATUS_MISSING_DIGITS = -1
STATUS_OVERFLOW = -2

# The room the C functions need in the caller's buffer, NUL included.
PACKED_MAX = 625
FACE_TEXT_SIZE = 1057


def _load() -> ctypes.CDLL:
    path = os.environ.get(ENVIRONMENT)
    if path:
        try:
            library = ctypes.CDLL(path)
        except OSError as error:
            raise ImportError(
                f"cannot load the pictopak library from {ENVIRONMENT}={path}: {error} "
                f"(unset {ENVIRONMENT} to load {SONAME} through the dynamic loader)"
            ) from None
        origin = f"{ENVIRONMENT}={path}"
    else:
        try:
            library = ctypes.CDLL(SONAME)
        except OSError as error:
            raise ImportError(
                f"cannot load the pictopak library: the dynamic loader finds no {SONAME} "
                f"({error}); install it (Debian: libpictopak1), add its directory to "
                f"LD_LIBRARY_PATH, or set {ENVIRONMENT} to the library's path"
            ) from None
        origin = SONAME
    for name in ("pictopak", "unpictopak"):
        try:
            entry = getattr(library, name)
        except AttributeError:
            raise ImportError(f"{origin} is not the pictopak library: it has no {name}()") from None
        entry.argtypes = [ctypes.c_char_p]
        entry.restype = ctypes.c_int32
    return library


_library = _load()
_lock = threading.Lock()


def call(entry: str, data: bytes, room: int) -> tuple[int, bytes]:
    """Runs pictopak or unpictopak over a copy of data in a buffer of at
    least room bytes, sized from the input so that no input overflows it.
    The C functions read up to the first NUL; the texts skip every character
    that is not a digit, so a NUL is dropped like any other such character.
    Returns the status and the text left in the buffer."""
    data = data.replace(b"\0", b"")
    buffer = ctypes.create_string_buffer(data, max(len(data) + 1, room))
    function = getattr(_library, entry)
    with _lock:
        status = function(buffer)
    return status, buffer.value
