"""Faces to and from Pillow images, and the same faces as the tool imports."""

import os
import subprocess
import sys
from pathlib import Path

import pytest
from PIL import Image

from pictopak import Face
from pictopak import _image

REPO = Path(__file__).resolve().parents[2]
SMILEY = Face.from_text((REPO / "examples/smiley.txt").read_text())
TOOL = os.environ.get("PICTOPAK_TOOL")


def test_to_image_is_black_on_white_and_scales():
    image = SMILEY.to_image()
    assert image.mode == "1" and image.size == (48, 48)
    for x, y in [(0, 0), (10, 20), (24, 40)]:
        assert image.getpixel((x, y)) == (0 if SMILEY[x, y] else 255)
    big = SMILEY.to_image(scale=4)
    assert big.size == (192, 192)
    assert all(big.getpixel((4 * x + 3, 4 * y + 1)) == image.getpixel((x, y)) for x, y in SMILEY)
    for scale in (0, 65, 2.0):
        with pytest.raises(ValueError):
            SMILEY.to_image(scale=scale)


@pytest.mark.parametrize("mode", ["1", "L", "RGB", "RGBA", "P"])
def test_an_exported_face_imports_as_itself(mode):
    image = SMILEY.to_image(scale=3).convert(mode)
    assert Face.from_image(image) == SMILEY
    assert Face.from_image(image, threshold=127) == SMILEY
    assert Face.from_image(image, invert=True) == ~SMILEY


def test_transparent_parts_count_as_white():
    image = Image.new("RGBA", (60, 40), (0, 0, 0, 0))  # all black, all transparent
    assert Face.from_image(image, threshold=254) == Face()
    assert Face.from_image(image, threshold=254, invert=True) == ~Face()
    # A face drawn in opaque black on a transparent black ground.
    image = SMILEY.to_image().convert("LA")
    image.putalpha(image.getchannel("L").point(lambda level: 255 - level))
    image = Image.merge("LA", (Image.new("L", image.size, 0), image.getchannel("A")))
    assert Face.from_image(image) == SMILEY


def test_the_centred_square_is_used():
    wide = Image.new("L", (96, 48), 255)
    wide.paste(SMILEY.to_image().convert("L"), (24, 0))
    wide.paste(0, (0, 0, 24, 48))  # outside the square: ignored
    assert Face.from_image(wide) == SMILEY


def test_exif_orientation_is_applied(tmp_path):
    upright = SMILEY.with_pixel(0, 0).to_image().convert("L")
    stored = upright.transpose(Image.Transpose.ROTATE_90)  # as a camera stores it
    exif = Image.Exif()
    exif[0x0112] = 6  # orientation: rotate 90 degrees clockwise to view
    path = tmp_path / "turned.jpg"
    stored.resize((480, 480), Image.Resampling.NEAREST).save(path, exif=exif, quality=95)
    assert Face.from_image(path) == Face.from_image(upright.resize((480, 480)))
    assert Face.from_image(str(path))[0, 0]


@pytest.mark.parametrize("dither", ["floyd", "floyd-steinberg", "atkinson", "ordered"])
def test_black_and_white_dither_to_themselves(dither):
    assert Face.from_image(Image.new("L", (48, 48), 0), dither=dither) == ~Face()
    assert Face.from_image(Image.new("L", (48, 48), 255), dither=dither) == Face()
    assert Face.from_image(SMILEY.to_image(), dither=dither) == SMILEY


def test_ordered_dither_of_the_middle_grey_sets_the_upper_half_of_the_ranks():
    face = Face.from_image(Image.new("L", (48, 48), 128), dither="ordered")
    assert set(face) == {(x, y) for y in range(48) for x in range(48) if _image.BAYER[y % 8][x % 8] >= 32}


def test_diffusion_follows_the_grey():
    # A flat grey dithers to about its darkness, each method differently.
    faces = {d: Face.from_image(Image.new("L", (48, 48), 64), dither=d) for d in ("floyd", "atkinson")}
    assert 0.70 < faces["floyd"].count() / 2304 < 0.80
    assert faces["atkinson"] != faces["floyd"]


def test_otsu_splits_two_levels_between_them():
    assert _image.otsu_threshold([10] * 100 + [200] * 50) == 10
    assert _image.otsu_threshold([77] * 2304) == 127  # one level: the fallback


def test_bad_options_are_refused():
    image = SMILEY.to_image()
    for options in (
        {"threshold": 256}, {"threshold": -1}, {"threshold": 1.5}, {"threshold": True}, {"dither": "bogus"},
        {"gravity": "up"}, {"gamma": 0}, {"gamma": float("nan")}, {"sharpen": -1}, {"crop": (0, 0, 10)},
    ):
        with pytest.raises(ValueError):
            Face.from_image(image, **options)
    with pytest.raises(ValueError, match="not both"):
        Face.from_image(image, threshold=100, dither="ordered")
    with pytest.raises(TypeError):
        Face.from_image(42)
    with pytest.raises(ValueError, match="64 megapixels"):
        Face.from_image(Image.new("1", (8193, 8193)))


def colour_picture(width=48, height=48):
    """Colours, a dark disc, and a band fading to transparent: every stage
    of the grey has something to do."""
    image = Image.new("RGBA", (width, height))
    pixels = []
    for y in range(height):
        for x in range(width):
            if (x - width / 3) ** 2 + (y - height / 3) ** 2 < (min(width, height) / 6) ** 2:
                pixels.append((30, 20, 60, 255))
            else:
                alpha = 255 if y < height * 3 // 4 else 255 - (y * 97 + x) % 256
                pixels.append(((x * 37) % 256, (y * 23) % 256, ((x + y) * 11) % 256, alpha))
    image.putdata(pixels)
    return image


# (picture size, tool arguments, from_image options). Each square is 48
# pixels, so nothing is resampled and the faces must agree bit for bit.
TOOL_CASES = [
    ((48, 48), [], {}),
    ((48, 48), ["--sharpen", "0"], {"sharpen": 0}),
    ((48, 48), ["--sharpen", "1.7"], {"sharpen": 1.7}),
    ((48, 48), ["--normalize"], {"normalize": True}),
    ((48, 48), ["--gamma", "1.8"], {"gamma": 1.8}),
    ((48, 48), ["--gamma", "0.6", "--normalize", "--invert"], {"gamma": 0.6, "normalize": True, "invert": True}),
    ((48, 48), ["--threshold", "100"], {"threshold": 100}),
    ((48, 48), ["--dither", "floyd"], {"dither": "floyd"}),
    ((48, 48), ["--dither", "atkinson"], {"dither": "atkinson"}),
    ((48, 48), ["--dither", "ordered", "--sharpen", "0"], {"dither": "ordered", "sharpen": 0}),
    ((48, 80), [], {}),
    ((48, 80), ["--gravity", "north"], {"gravity": "north"}),
    ((48, 81), ["--gravity", "south"], {"gravity": "south"}),
    ((31, 48), ["--fit"], {"fit": True}),
    ((31, 48), ["--fit", "--gravity", "east"], {"fit": True, "gravity": "east"}),
    ((100, 90), ["--crop", "48x48+10+20"], {"crop": (10, 20, 48, 48)}),
    ((100, 90), ["--crop", "70x48-5+30", "--gravity", "west"], {"crop": (-5, 30, 70, 48), "gravity": "west"}),
]


@pytest.mark.skipif(not TOOL, reason="PICTOPAK_TOOL names no tool to compare with")
@pytest.mark.parametrize("size, arguments, options", TOOL_CASES, ids=[" ".join(c[1]) or "defaults" for c in TOOL_CASES])
def test_a_picture_of_a_48_pixel_square_gives_the_tools_face(tmp_path, size, arguments, options):
    # The tool frames a face it finds; --no-detect is its plain square, the
    # only framing Pillow can do.
    path = tmp_path / "picture.png"
    colour_picture(*size).save(path)
    command = [TOOL, "import", "--no-detect", *arguments, str(path)]
    text = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    assert Face.from_image(path, **options) == Face.from_text(text)


def test_a_crop_outside_the_picture_is_refused():
    with pytest.raises(ValueError, match="outside"):
        Face.from_image(Image.new("L", (60, 60)), crop=(60, 0, 10, 10))


def test_a_long_strip_is_not_padded_to_a_huge_square():
    # Padding 1x16385 to a square would allocate 16385x16385 pixels a few
    # times over; refused as the tool refuses it. Its cover square is fine.
    strip = Image.new("L", (1, 16385), 0)
    with pytest.raises(ValueError, match="16384"):
        Face.from_image(strip, fit=True)
    assert Face.from_image(strip, threshold=128).count() == 48 * 48
    assert Face.from_image(strip, fit=True, crop=(0, 0, 1, 100), threshold=128).count() > 0


def test_padding_a_wide_picture_costs_a_grey_square_not_four_rgba_ones():
    # 8000x500 padded to 8000x8000: the white square in grey is 61 MiB; built
    # in RGBA and composited, it took over 1 GiB.
    script = (
        "import resource\n"
        "from PIL import Image\n"
        "from pictopak import Face\n"
        "Face.from_image(Image.new('L', (8000, 500), 0), fit=True)\n"
        "print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024)\n"
    )
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    done = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert int(done.stdout) < 400  # MiB, the interpreter and Pillow included
