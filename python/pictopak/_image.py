"""Pillow images to faces and back.

The stages are those of the pictopak tool, with its options and defaults,
except where Pillow lacks a part: the picture upright by its EXIF
orientation; a square of it (the crop rectangle, gravity, fit; the tool's
default of framing a face that OpenCV finds has no Pillow counterpart, so
the square here is the tool's --no-detect one); grey by the tool's luma
weights, transparent parts white; resampled to 48x48 (bicubic here; the tool
shrinks with a Mitchell filter, which Pillow lacks); then on the 48x48
levels the tool's own steps, exactly: normalize, gamma, sharpen, invert, and
Otsu's or a given threshold, or dithering. A picture whose square is 48
pixels is not resampled and gives the tool's face to the last bit.
"""

from __future__ import annotations

import math
import os
from array import array
from typing import Any, Dict, List, Optional, Sequence, Tuple

from PIL import Image, ImageOps

SIDE = 48
MAX_PIXELS = 64 << 20  # the tool's limit too
# The tool's limit on the square: padding a long strip to a square (fit)
# would build a square far larger than the picture.
MAX_SQUARE_SIDE = 16384
MIDDLE = 127.5
FALLBACK_THRESHOLD = 127  # Otsu's level for a picture of one grey

try:
    BICUBIC = Image.Resampling.BICUBIC
    NEAREST = Image.Resampling.NEAREST
except AttributeError:  # Pillow before 9.1
    BICUBIC = Image.BICUBIC
    NEAREST = Image.NEAREST

# Error diffusion: (dx, dy, share of the error) for the pixels not yet visited.
DIFFUSION = {
    "floyd": ((1, 0, 7 / 16), (-1, 1, 3 / 16), (0, 1, 5 / 16), (1, 1, 1 / 16)),
    "atkinson": ((1, 0, 1 / 8), (2, 0, 1 / 8), (-1, 1, 1 / 8), (0, 1, 1 / 8), (1, 1, 1 / 8), (0, 2, 1 / 8)),
}
# The tool's names of the dithers, and the method each stands for.
DITHERS = {"floyd": "floyd", "floyd-steinberg": "floyd", "atkinson": "atkinson", "ordered": "ordered"}
DITHER_NAMES = ("floyd", "atkinson", "ordered")

# The recursive 8x8 Bayer matrix, ranks 0 to 63.
BAYER = (
    (0, 32, 8, 40, 2, 34, 10, 42),
    (48, 16, 56, 24, 50, 18, 58, 26),
    (12, 44, 4, 36, 14, 46, 6, 38),
    (60, 28, 52, 20, 62, 30, 54, 22),
    (3, 35, 11, 43, 1, 33, 9, 41),
    (51, 19, 59, 27, 49, 17, 57, 25),
    (15, 47, 7, 39, 13, 45, 5, 37),
    (63, 31, 55, 23, 61, 29, 53, 21),
)


# Gravity as halves of the spare room: 0 the west or north edge, 1 the
# centre, 2 the east or south edge. (columns, rows)
GRAVITIES = {
    "centre": (1, 1),
    "center": (1, 1),
    "north": (1, 0),
    "south": (1, 2),
    "east": (2, 1),
    "west": (0, 1),
    "northeast": (2, 0),
    "northwest": (0, 0),
    "southeast": (2, 2),
    "southwest": (0, 2),
}


def _half_room(room: int, halves: int) -> int:
    return int(room * halves / 2)  # toward zero, as the tool's integer division


def choose_square(
    width: int, height: int, crop: Optional[Sequence[int]], gravity: str, fit: bool
) -> Tuple[int, int, int]:
    """The square (x, y, side) of the picture that becomes the face: the
    largest inside the area (the picture, or the crop rectangle clipped to
    it), or with fit the smallest holding all of it, placed by gravity. It
    may reach past the picture, where it is white."""
    area = (0, 0, width, height)
    if crop is not None:
        x, y, w, h = crop
        left, top = max(x, 0), max(y, 0)
        right, bottom = min(x + w, width), min(y + h, height)
        if w <= 0 or h <= 0 or left >= right or top >= bottom:
            raise ValueError(f"the crop rectangle {tuple(crop)} lies outside the {width}x{height} picture")
        area = (left, top, right - left, bottom - top)
    x, y, w, h = area
    side = max(w, h) if fit else min(w, h)
    if side > MAX_SQUARE_SIDE:
        raise ValueError(
            f"the picture is too long and narrow to pad to a square (over {MAX_SQUARE_SIDE} pixels a side); crop it first"
        )
    columns, rows = GRAVITIES[gravity]
    return x + _half_room(w - side, columns), y + _half_room(h - side, rows), side


def _tool_grey(pixel: Tuple[int, int, int, int]) -> int:
    red, green, blue, alpha = pixel
    luma = (red * 77 + green * 150 + blue * 29) >> 8
    return (luma * alpha + 255 * (255 - alpha) + 127) // 255


def grey_48(image: Image.Image, crop: Optional[Sequence[int]], gravity: str, fit: bool) -> List[int]:
    """Stages up to the 48x48 grey levels, row-major."""
    if image.width * image.height > MAX_PIXELS:
        raise ValueError(f"image of {image.width}x{image.height}: more than 64 megapixels")
    image = ImageOps.exif_transpose(image)
    if image.width < 1 or image.height < 1:
        raise ValueError("empty image")
    x, y, side = choose_square(image.width, image.height, crop, gravity, fit)
    left, top = max(x, 0), max(y, 0)
    right, bottom = min(x + side, image.width), min(y + side, image.height)
    part = image.crop((left, top, right, bottom)).convert("RGBA")
    if side == SIDE:
        # Nothing to resample: each level is the tool's, to the last bit.
        square = Image.new("RGBA", (side, side), (0, 0, 0, 0))  # outside the picture: transparent
        square.paste(part, (left - x, top - y))
        return [_tool_grey(pixel) for pixel in square.getdata()]
    # Only the picture's part is laid over white and made grey; the padding
    # around it is white, level 255, so a padded square costs a byte a pixel.
    white = Image.new("RGBA", part.size, (255, 255, 255, 255))
    rgb = Image.alpha_composite(white, part).convert("RGB")
    grey = Image.new("L", (side, side), 255)
    grey.paste(rgb.convert("L", (77 / 256, 150 / 256, 29 / 256, 0)), (left - x, top - y))
    return list(grey.resize((SIDE, SIDE), BICUBIC).getdata())


def _to_level(value: float) -> int:
    """Rounded half away from zero and clamped, as the tool's lround."""
    if value <= 0:
        return 0
    return min(255, math.floor(value + 0.5))


def normalize(levels: List[int]) -> List[int]:
    """Stretches the levels so that the darkest 1% become black and the
    lightest 1% white; a picture of (nearly) one level is left alone."""
    histogram = [0] * 256
    for level in levels:
        histogram[level] += 1
    clip = len(levels) // 100
    low, seen = 0, 0
    while low < 255:
        seen += histogram[low]
        if seen > clip:
            break
        low += 1
    high, seen = 255, 0
    while high > 0:
        seen += histogram[high]
        if seen > clip:
            break
        high -= 1
    if high - low < 8:
        return levels
    scale = 255.0 / (high - low)
    return [_to_level((level - low) * scale) for level in levels]


def apply_gamma(levels: List[int], gamma: float) -> List[int]:
    table = [_to_level(255 * math.pow(level / 255.0, 1 / gamma)) for level in range(256)]
    return [table[level] for level in levels]


def sharpen(levels: List[int], amount: float) -> List[int]:
    """Unsharp mask: level + amount * (level - blurred level), the blur a 3x3
    binomial kernel, the edges repeated."""

    def at(x: int, y: int) -> int:
        return levels[min(max(y, 0), SIDE - 1) * SIDE + min(max(x, 0), SIDE - 1)]

    out = []
    for y in range(SIDE):
        for x in range(SIDE):
            blurred16 = (
                4 * at(x, y)
                + 2 * (at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1))
                + at(x - 1, y - 1) + at(x + 1, y - 1) + at(x - 1, y + 1) + at(x + 1, y + 1)
            )
            level = float(at(x, y))
            out.append(_to_level(level + amount * (level - blurred16 / 16.0)))
    return out


def otsu_threshold(levels: Sequence[int]) -> int:
    """The level that splits the histogram into the two classes with the
    largest variance between them; levels 0 to it form the dark class."""
    histogram = [0] * 256
    for level in levels:
        histogram[level] += 1
    total = len(levels)
    total_sum = sum(level * count for level, count in enumerate(histogram))
    best, best_variance = FALLBACK_THRESHOLD, 0.0
    dark_count = dark_sum = 0
    for level in range(255):
        dark_count += histogram[level]
        dark_sum += level * histogram[level]
        light_count = total - dark_count
        if dark_count == 0 or light_count == 0:
            continue
        gap = dark_sum / dark_count - (total_sum - dark_sum) / light_count
        variance = float(dark_count) * light_count * gap * gap
        if variance > best_variance:
            best, best_variance = level, variance
    return best


def _float32(value: float) -> float:
    return array("f", (value,))[0]


def diffuse(levels: Sequence[int], shares: Sequence[Tuple[int, int, float]]) -> List[bool]:
    """Error diffusion around the middle level, in single precision as the
    tool computes it."""
    level = array("f", levels)
    bits = [False] * (SIDE * SIDE)
    for y in range(SIDE):
        for x in range(SIDE):
            old = level[y * SIDE + x]
            bits[y * SIDE + x] = is_set = old <= MIDDLE
            error = _float32(old - (0 if is_set else 255))
            for dx, dy, weight in shares:
                to_x, to_y = x + dx, y + dy
                if 0 <= to_x < SIDE and to_y < SIDE:
                    level[to_y * SIDE + to_x] += _float32(error * weight)
    return bits


def ordered(levels: Sequence[int]) -> List[bool]:
    return [
        levels[y * SIDE + x] < (BAYER[y % 8][x % 8] + 0.5) * 4 for y in range(SIDE) for x in range(SIDE)
    ]


def face_rows(image: Any, threshold: Optional[int], dither: Optional[str], invert: bool,
              options: Dict[str, Any]) -> List[int]:
    crop, gravity, fit = options["crop"], options["gravity"], options["fit"]
    gamma, amount = options["gamma"], options["sharpen"]
    if threshold is not None and dither is not None:
        raise ValueError("give a threshold or a dither, not both")
    if threshold is not None and (
        isinstance(threshold, bool) or not isinstance(threshold, int) or not 0 <= threshold <= 255
    ):
        raise ValueError(f"threshold must be an integer from 0 to 255, not {threshold!r}")
    if dither is not None and dither not in DITHERS:
        raise ValueError(f"dither must be one of {', '.join(DITHER_NAMES)}, not {dither!r}")
    if gravity not in GRAVITIES:
        raise ValueError(f"gravity must be one of {', '.join(GRAVITIES)}, not {gravity!r}")
    if crop is not None and (len(crop) != 4 or not all(isinstance(n, int) for n in crop)):
        raise ValueError(f"crop is (x, y, width, height) in whole pixels, not {crop!r}")
    if not (isinstance(gamma, (int, float)) and math.isfinite(gamma) and gamma > 0):
        raise ValueError(f"gamma must be a number above 0, not {gamma!r}")
    if not (isinstance(amount, (int, float)) and math.isfinite(amount) and amount >= 0):
        raise ValueError(f"sharpen must be a number of 0 or more, not {amount!r}")
    if isinstance(image, (str, bytes, os.PathLike)):
        with Image.open(image) as opened:
            levels = grey_48(opened, crop, gravity, fit)
    elif isinstance(image, Image.Image):
        levels = grey_48(image, crop, gravity, fit)
    else:
        raise TypeError(f"expected a PIL image or a path, not {type(image).__name__}")
    if options["normalize"]:
        levels = normalize(levels)
    if gamma != 1:
        levels = apply_gamma(levels, gamma)
    if amount > 0:
        levels = sharpen(levels, amount)
    if invert:
        levels = [255 - level for level in levels]
    method = DITHERS.get(dither) if dither is not None else None
    if method == "ordered":
        bits = ordered(levels)
    elif method is not None:
        bits = diffuse(levels, DIFFUSION[method])
    else:
        limit = otsu_threshold(levels) if threshold is None else threshold
        bits = [level <= limit for level in levels]
    rows = []
    for y in range(SIDE):
        row = 0
        for bit in bits[y * SIDE : (y + 1) * SIDE]:
            row = row << 1 | bit
        rows.append(row)
    return rows


def to_image(rows: Sequence[int], scale: int) -> Image.Image:
    if not (isinstance(scale, int) and 1 <= scale <= 64):
        raise ValueError(f"scale must be an integer from 1 to 64, not {scale!r}")
    # Mode "1" stores 1 for white; a set pixel is black, so the bits invert.
    data = b"".join((row ^ ((1 << SIDE) - 1)).to_bytes(6, "big") for row in rows)
    image = Image.frombytes("1", (SIDE, SIDE), data)
    return image if scale == 1 else image.resize((SIDE * scale, SIDE * scale), NEAREST)
