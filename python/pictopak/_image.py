"""Pillow images to faces and back.

The stages are those of the pictopak tool where Pillow has them: the picture
upright, its centred square, laid over white where transparent, grey by the
tool's luma weights, resampled to 48x48 (bicubic here; the tool shrinks with
a Mitchell filter, which Pillow lacks), optionally inverted, then Otsu's or a
given threshold, or dithering. The last stage runs on 48x48 levels and is
the tool's own, step for step, so a given grey picture gives the same face.
"""

from __future__ import annotations

import os
from array import array
from typing import Any, List, Optional, Sequence, Tuple

from PIL import Image, ImageOps

SIDE = 48
MAX_PIXELS = 64 << 20  # the tool's limit too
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
    "floyd-steinberg": ((1, 0, 7 / 16), (-1, 1, 3 / 16), (0, 1, 5 / 16), (1, 1, 1 / 16)),
    "atkinson": ((1, 0, 1 / 8), (2, 0, 1 / 8), (-1, 1, 1 / 8), (0, 1, 1 / 8), (1, 1, 1 / 8), (0, 2, 1 / 8)),
}
DITHERS = (*DIFFUSION, "ordered")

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


def grey_48(image: Image.Image) -> List[int]:
    """Stages up to the 48x48 grey levels, row-major."""
    if image.width * image.height > MAX_PIXELS:
        raise ValueError(f"image of {image.width}x{image.height}: more than 64 megapixels")
    image = ImageOps.exif_transpose(image)
    side = min(image.width, image.height)
    if side < 1:
        raise ValueError("empty image")
    left, top = (image.width - side) // 2, (image.height - side) // 2
    square = image.crop((left, top, left + side, top + side)).convert("RGBA")
    white = Image.new("RGBA", square.size, (255, 255, 255, 255))
    rgb = Image.alpha_composite(white, square).convert("RGB")
    grey = rgb.convert("L", (77 / 256, 150 / 256, 29 / 256, 0))
    if side != SIDE:
        grey = grey.resize((SIDE, SIDE), BICUBIC)
    return list(grey.getdata())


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


def face_rows(image: Any, threshold: Optional[int], dither: Optional[str], invert: bool) -> List[int]:
    if threshold is not None and dither is not None:
        raise ValueError("give a threshold or a dither, not both")
    if threshold is not None and (
        isinstance(threshold, bool) or not isinstance(threshold, int) or not 0 <= threshold <= 255
    ):
        raise ValueError(f"threshold must be an integer from 0 to 255, not {threshold!r}")
    if dither is not None and dither not in DITHERS:
        raise ValueError(f"dither must be one of {', '.join(DITHERS)}, not {dither!r}")
    if isinstance(image, (str, bytes, os.PathLike)):
        with Image.open(image) as opened:
            levels = grey_48(opened)
    elif isinstance(image, Image.Image):
        levels = grey_48(image)
    else:
        raise TypeError(f"expected a PIL image or a path, not {type(image).__name__}")
    if invert:
        levels = [255 - level for level in levels]
    if dither in DIFFUSION:
        bits = diffuse(levels, DIFFUSION[dither])
    elif dither == "ordered":
        bits = ordered(levels)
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
