"""Face: a 48x48 one-bit picture as an immutable value."""

from __future__ import annotations

import os
from typing import TYPE_CHECKING, Any, Iterable, Iterator, Optional, Tuple, Union

from . import _codec
from ._codec import Text

if TYPE_CHECKING:  # pragma: no cover - for type checkers only
    import numpy
    import numpy.typing
    from PIL import Image

SIDE = 48
_FULL_ROW = (1 << SIDE) - 1
_UPPER_HALF, _LOWER_HALF, _BOTH_HALVES = "\u2580", "\u2584", "\u2588"


def _canonical_rows(face_text: str) -> Tuple[int, ...]:
    """The rows of a canonical face text, as the library writes it."""
    lines = face_text.split("\n")
    return tuple(int(line.replace("0x", "").replace(",", ""), 16) for line in lines[:SIDE])


def _check_point(point: Any) -> Tuple[int, int]:
    try:
        x, y = point
    except (TypeError, ValueError):
        raise TypeError("a face is indexed by a pair: face[x, y]") from None
    if not (isinstance(x, int) and isinstance(y, int)):
        raise TypeError("face[x, y] takes integer coordinates")
    if not (0 <= x < SIDE and 0 <= y < SIDE):
        raise IndexError(f"pixel ({x}, {y}) lies outside the 48x48 face")
    return x, y


class Face:
    """48x48 pixels of one bit. Column x and row y count from 0 at the top
    left; ``face[x, y]`` is True for a set (dark) pixel. Faces are values:
    they compare equal when their pixels do, hash accordingly, and never
    change; ``with_pixel`` and ``~face`` give new ones."""

    __slots__ = ("_rows",)
    _rows: Tuple[int, ...]

    def __init__(self, rows: Optional[Iterable[int]] = None) -> None:
        """A face from 48 row integers, each of 48 bits with column 0 in the
        most significant bit (bit 47), as in the face text; all clear when
        rows is None."""
        if rows is None:
            self._rows = (0,) * SIDE
            return
        checked = tuple(rows)
        if len(checked) != SIDE:
            raise ValueError(f"a face has 48 rows, not {len(checked)}")
        for row in checked:
            if not isinstance(row, int) or not 0 <= row <= _FULL_ROW:
                raise ValueError(f"a row is an integer from 0 to 2**48 - 1, not {row!r}")
        self._rows = checked

    # ---- From and to text ------------------------------------------------

    @classmethod
    def from_text(cls, face_text: Text) -> "Face":
        """Reads a face text as the library reads it: 576 hexadecimal digits,
        anything else skipped. Raises MissingDigitsError; warns with
        ExcessDigitsWarning past 576 digits."""
        return cls(_canonical_rows(_codec.unpack(_codec.pack(face_text, _stacklevel=3))))

    @classmethod
    def from_packed(cls, packed: Text) -> "Face":
        """Unpacks a packed text. Raises PackedTextTooLongError."""
        return cls(_canonical_rows(_codec.unpack(packed)))

    @classmethod
    def from_pixels(cls, points: Iterable[Tuple[int, int]]) -> "Face":
        """The face whose set pixels are the given (x, y) points."""
        rows = [0] * SIDE
        for point in points:
            x, y = _check_point(point)
            rows[y] |= 1 << (SIDE - 1 - x)
        return cls(rows)

    @property
    def text(self) -> str:
        """The canonical face text: 48 lines of "0xHHHH,0xHHHH,0xHHHH,"."""
        lines = []
        for row in self._rows:
            digits = f"{row:012X}"
            lines.append(f"0x{digits[0:4]},0x{digits[4:8]},0x{digits[8:12]},\n")
        return "".join(lines)

    @property
    def packed(self) -> str:
        """The packed text (a face always packs)."""
        return _codec.pack(self.text)

    @property
    def rows(self) -> Tuple[int, ...]:
        """48 integers, one a row from the top, column 0 in bit 47."""
        return self._rows

    # ---- Pixels ----------------------------------------------------------

    def __getitem__(self, point: Tuple[int, int]) -> bool:
        x, y = _check_point(point)
        return bool(self._rows[y] >> (SIDE - 1 - x) & 1)

    def __contains__(self, point: object) -> bool:
        try:
            return self[point]  # type: ignore[index]
        except (TypeError, IndexError):
            return False

    def __iter__(self) -> Iterator[Tuple[int, int]]:
        """The (x, y) of every set pixel, row by row from the top."""
        for y, row in enumerate(self._rows):
            for x in range(SIDE):
                if row >> (SIDE - 1 - x) & 1:
                    yield x, y

    def count(self) -> int:
        """The number of set pixels."""
        return sum(bin(row).count("1") for row in self._rows)

    def with_pixel(self, x: int, y: int, value: bool = True) -> "Face":
        """A copy with pixel (x, y) set, or cleared when value is false."""
        _check_point((x, y))
        bit = 1 << (SIDE - 1 - x)
        rows = list(self._rows)
        rows[y] = rows[y] | bit if value else rows[y] & ~bit
        return Face(rows)

    def __invert__(self) -> "Face":
        return Face(row ^ _FULL_ROW for row in self._rows)

    # ---- Values ----------------------------------------------------------

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Face):
            return NotImplemented
        return self._rows == other._rows

    def __hash__(self) -> int:
        return hash(self._rows)

    def __repr__(self) -> str:
        return f"<pictopak.Face, {self.count()} of 2304 pixels set>"

    def __str__(self) -> str:
        """The face drawn with half blocks, two pixel rows to a line."""
        return self.draw()

    def draw(self, ascii: bool = False) -> str:
        """24 lines of 48 characters, two pixel rows to a line: Unicode half
        blocks, or with ascii '#', '"', ',' and blanks."""
        cells = ' ,"#' if ascii else " " + _LOWER_HALF + _UPPER_HALF + _BOTH_HALVES
        lines = []
        for y in range(0, SIDE, 2):
            upper, lower = self._rows[y], self._rows[y + 1]
            lines.append(
                "".join(
                    cells[(upper >> (SIDE - 1 - x) & 1) * 2 + (lower >> (SIDE - 1 - x) & 1)]
                    for x in range(SIDE)
                )
            )
        return "\n".join(lines)

    # ---- Pillow ----------------------------------------------------------

    @classmethod
    def from_image(
        cls,
        image: Union["Image.Image", str, "os.PathLike[str]"],
        threshold: Optional[int] = None,
        dither: Optional[str] = None,
        invert: bool = False,
        *,
        crop: Optional[Tuple[int, int, int, int]] = None,
        gravity: str = "centre",
        fit: bool = False,
        normalize: bool = False,
        gamma: float = 1.0,
        sharpen: float = 0.5,
    ) -> "Face":
        """A face from a Pillow image (or the path of an image file), as the
        pictopak tool imports one with --no-detect, with the same options
        and defaults. The picture is turned upright by its EXIF orientation;
        the square used is the largest inside the picture (or inside
        ``crop``, (x, y, width, height)), placed by ``gravity`` ("centre",
        "north", "southwest", ...), or with ``fit`` the smallest holding it
        all, padded with white. Transparent parts are white. Resampled to
        48x48 (bicubic), the grey is stretched with ``normalize``, bent by
        ``gamma`` (above 1 lightens), sharpened by an unsharp mask of
        ``sharpen`` (0 off, about 1 strong), and inverted with ``invert``.
        Then dark pixels are set: those at or below ``threshold`` (0 to
        255), by default the level that Otsu's method picks; or ``dither``
        ("floyd", "atkinson" or "ordered") dithers instead."""
        from . import _image

        options = {"crop": crop, "gravity": gravity, "fit": fit, "normalize": normalize,
                   "gamma": gamma, "sharpen": sharpen}
        return cls(_image.face_rows(image, threshold, dither, invert, options))

    def to_image(self, scale: int = 1) -> "Image.Image":
        """The face as a black-on-white Pillow image of mode "1", each pixel
        a scale x scale square (scale 1 to 64)."""
        from . import _image

        return _image.to_image(self._rows, scale)

    # ---- NumPy -----------------------------------------------------------

    @classmethod
    def from_array(cls, array: Any) -> "Face":
        """A face from a 48x48 array indexed [y, x]; non-zero is set."""
        import numpy

        pixels = numpy.asarray(array)
        if pixels.shape != (SIDE, SIDE):
            raise ValueError(f"a face array has shape (48, 48), not {pixels.shape}")
        bits = numpy.packbits(pixels != 0, axis=1)  # 6 bytes a row, column 0 first
        return cls(int.from_bytes(row.tobytes(), "big") for row in bits)

    def to_array(self) -> "numpy.typing.NDArray[numpy.bool_]":
        """A 48x48 boolean array indexed [y, x], True where set."""
        import numpy

        data = b"".join(row.to_bytes(6, "big") for row in self._rows)
        bits = numpy.unpackbits(numpy.frombuffer(data, dtype=numpy.uint8).reshape(SIDE, 6), axis=1)
        return bits.astype(bool)

    def __array__(self, dtype: Any = None) -> "numpy.typing.NDArray[Any]":
        array = self.to_array()
        return array if dtype is None else array.astype(dtype)
