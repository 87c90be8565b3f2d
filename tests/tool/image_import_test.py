#!/usr/bin/env python3
"""Imports real and hostile images with the built pictopak tool.

Usage: image_import_test.py PATH/TO/pictopak GROUP
"""
import os
import random
import re
import resource
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

from tool_test import read_png

TOOL = None  # set from the command line
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
HOSTILE = os.path.join(ROOT, "fuzz", "regressions", "image")
FACE_LINE = re.compile(r"^(0x[0-9A-F]{4},){3}$")


def run(*args, stdin=b""):
    done = subprocess.run([TOOL, *args], input=stdin, capture_output=True, timeout=60)
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")


def read_grey_png(path):
    """Width, height and rows of an 8-bit grey PNG that is not interlaced."""
    with open(path, "rb") as f:
        width, height, channels, rows = read_png(f.read())
    assert channels == 1
    return width, height, rows


def children_peak_mib():
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024


class HostileImages(unittest.TestCase):
    """Every input that broke an earlier decoder, and the crafted bombs."""

    def test_each_gives_a_face_or_one_line_error(self):
        names = sorted(os.listdir(HOSTILE))
        self.assertGreater(len(names), 80)
        for name in names:
            path = os.path.join(HOSTILE, name)
            with self.subTest(name=name):
                start = time.monotonic()
                code, out, err = run("import", path)
                seconds = time.monotonic() - start
                self.assertLess(seconds, 10, "took %.1f s" % seconds)
                if code == 0:
                    lines = out.splitlines()
                    self.assertEqual(len(lines), 48)
                    self.assertTrue(all(FACE_LINE.match(line) for line in lines))
                else:
                    self.assertEqual(code, 1, err)
                    self.assertEqual(out, "")
                    self.assertEqual(err.count("\n"), 1, err)
                    self.assertTrue(err.startswith("pictopak: " + path + ": "), err)
        # Peak resident memory of the largest of those runs.
        self.assertLess(children_peak_mib(), 300)

    def test_refusals_are_exact(self):
        cases = [
            ("bomb-100000x100000.png", "image is 100000x100000, over the 64-megapixel limit"),
            ("bomb-interlaced-7000x7000-rgba16.png",
             "interlaced PNG needs 374 MiB to decode, over the 160 MiB limit"),
            ("jpeg-progressive-200-scans.jpg", "JPEG has more than 100 scans"),
            ("pgm-zero-height.pgm", "image is 16x0, which is empty"),
            ("pgm-16-bit.pgm", "unreadable image: PGM images of more than 8 bits a sample are not read"),
            ("pgm-cut-short.pgm", "unreadable image: PGM data cut short"),
            ("pbm-plain-huge-header.pbm", "unreadable image: PBM data cut short"),
            ("bmp-top-down-30000x30000.bmp",
             "unreadable image: BMP images are not read; convert it to PNG or JPEG"),
        ]
        for name, message in cases:
            path = os.path.join(HOSTILE, name)
            with self.subTest(name=name):
                start = time.monotonic()
                self.assertEqual(run("import", path), (1, "", "pictopak: %s: %s\n" % (path, message)))
                self.assertLess(time.monotonic() - start, 2)

    def test_a_slow_decode_is_stopped_and_the_next_file_done(self):
        # 64 megapixels of grey that pass every size check: about a tenth of
        # a second to decode here, far over the limit given.
        side = 8000
        rows = zlib.compress(bytes(side + 1) * side, 1)
        chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data +
                                    struct.pack(">I", zlib.crc32(kind + data)))
        png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 0, 0, 0, 0))
               + chunk(b"IDAT", rows) + chunk(b"IEND", b""))
        with tempfile.TemporaryDirectory() as tmp:
            slow = os.path.join(tmp, "slow.png")
            with open(slow, "wb") as f:
                f.write(png)
            out_dir = os.path.join(tmp, "out")
            os.mkdir(out_dir)
            # The next file is a greymap, which the tool reads itself, in a
            # time no limit applies to, so that only the slow one can run out.
            face = os.path.join(tmp, "face.pgm")
            with open(face, "wb") as f:
                f.write(b"P5 48 48 255\n" + bytes((x * y) % 256 for y in range(48) for x in range(48)))
            code, out, err = run("import", "--no-detect", "--time-limit", "0.01", slow, face, "-o", out_dir)
            self.assertEqual((code, out), (1, ""))
            self.assertEqual(err, "pictopak: %s: image takes more than 0.01 s to decode\n" % slow)
            self.assertEqual(sorted(os.listdir(out_dir)), ["face.txt"])
            # Within the default limit the same image imports.
            code, out, err = run("import", "--no-detect", slow)
            self.assertEqual(code, 0, err)
            self.assertEqual(len(out.splitlines()), 48)

    def test_bomb_from_standard_input(self):
        with open(os.path.join(HOSTILE, "bomb-100000x100000.png"), "rb") as f:
            bomb = f.read()
        self.assertLess(len(bomb), 200)
        code, out, err = run("import", stdin=bomb)
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, "pictopak: standard input: image is 100000x100000, "
                              "over the 64-megapixel limit\n")


PHOTOS = os.path.join(ROOT, "tests", "photos")
FRAMED = re.compile(r"^pictopak: .*: framed on the face: --crop (\d+)x(\d+)([+-]\d+)([+-]\d+)$", re.M)


def face_bits(text):
    return "".join(bin(int(group, 16))[2:].zfill(16) for group in re.findall(r"0x([0-9A-F]{4})", text))


def differing(a, b):
    return sum(x != y for x, y in zip(a, b))


def without_orientation(jpeg):
    """The JPEG with its EXIF orientation set to 1, in either byte order."""
    for entry, value in [(b"\x01\x12\x00\x03\x00\x00\x00\x01", 2), (b"\x12\x01\x03\x00\x01\x00\x00\x00", 2)]:
        at = jpeg.find(entry)
        if at >= 0:
            big = entry[0] == 1
            one = b"\x00\x01" if big else b"\x01\x00"
            return jpeg[:at + len(entry)] + one + jpeg[at + len(entry) + value:]
    raise AssertionError("no orientation tag")


class Photos(unittest.TestCase):
    """The project's test photos (tests/photos/README.md)."""

    def photo(self, name):
        return os.path.join(PHOTOS, name)

    def face_of(self, *args, stdin=b""):
        code, out, err = run("import", *args, stdin=stdin)
        self.assertEqual(code, 0, err)
        bits = face_bits(out)
        self.assertEqual(len(bits), 2304)
        return bits, err

    def framed_square(self, name):
        return self.square_of(self.photo(name))

    def square_of(self, path, *args, stdin=b""):
        _, err = self.face_of("-v", *args, path, stdin=stdin)
        found = FRAMED.search(err)
        self.assertIsNotNone(found, err)
        side, _, x, y = (int(v) for v in found.groups())
        return side, x, y

    def assert_close_squares(self, square, reference):
        # The detector's box moves by a step of its scan when a lossy format
        # changes a few pixels; a step is a tenth of the box.
        tolerance = reference[0] * 0.1
        for got, expected in zip(square, reference):
            self.assertLessEqual(abs(got - expected), tolerance, (square, reference))

    def test_every_orientation_imports_upright(self):
        upright = self.photo("orientation/astronaut-1.jpg")
        centred, _ = self.face_of("--no-detect", upright)
        framed = self.square_of(upright)
        for n in range(2, 9):
            path = self.photo("orientation/astronaut-%d.jpg" % n)
            with self.subTest(orientation=n):
                bits, _ = self.face_of("--no-detect", path)
                # JPEG's losses differ with the stored pixels' layout, by a few pixels.
                self.assertLess(differing(bits, centred), 2304 * 0.02)
                self.assert_close_squares(self.square_of(path), framed)
                with open(path, "rb") as f:
                    as_stored, _ = self.face_of("--no-detect", "-", stdin=without_orientation(f.read()))
                self.assertGreater(differing(as_stored, centred), 2304 * 0.1)

    def test_tall_and_wide_pictures_keep_the_head(self):
        # The head with its hair, in pixels of astronaut.jpg: x 150-305, y 15-195.
        cases = [("astronaut.jpg", 0, 0), ("astronaut-3x4.jpg", 30, 0),
                 ("astronaut-9x16.jpg", 80, 0), ("astronaut-wide.jpg", 0, 0)]
        for name, left, top in cases:
            with self.subTest(name=name):
                side, x, y = self.framed_square(name)
                self.assertLessEqual(x, 150 - left)
                self.assertLessEqual(y, 15 - top)
                self.assertGreaterEqual(x + side, 305 - left)
                self.assertGreaterEqual(y + side, 195 - top)
                # Tight enough that the face is large in the 48x48 square.
                self.assertLess(side, 300)

    def test_the_centred_square_cuts_the_head_of_a_selfie(self):
        _, err = self.face_of("-v", "--no-detect", self.photo("astronaut-9x16.jpg"))
        self.assertRegex(err, r"framed: --crop 288x288\+0\+112\n")

    def test_framing_finds_small_faces_and_says_when_there_is_none(self):
        side, x, y = self.framed_square("astronaut-small-face.jpg")
        # The face is about 40 pixels wide at (771, 287).
        self.assertTrue(x < 771 and y < 287 and x + side > 811 and y + side > 327)
        self.assertLess(side, 150)
        # A face in profile is not a frontal face: the centred square, and a note.
        _, err = self.face_of(self.photo("camera.jpg"))
        self.assertEqual(err, "pictopak: note: %s: no face found; using the centred square\n"
                         % self.photo("camera.jpg"))

    def test_each_format_gives_the_same_face(self):
        png = self.photo("formats/astronaut.png")
        reference, _ = self.face_of(png)
        centred, _ = self.face_of("--no-detect", png)
        framed = self.square_of(png)
        lossless = {"astronaut.ppm", "astronaut.tif", "astronaut.webp"}
        for name in sorted(os.listdir(self.photo("formats"))):
            path = self.photo("formats/" + name)
            with self.subTest(name=name):
                if name in lossless:
                    self.assertEqual(self.face_of(path)[0], reference)
                else:  # lossy, a palette, or grey made by another formula
                    bits, _ = self.face_of("--no-detect", path)
                    self.assertLess(differing(bits, centred), 2304 * 0.03)
                    self.assert_close_squares(self.square_of(path), framed)

    def test_crop_gravity_and_fit_frame_by_hand(self):
        photo = self.photo("astronaut.jpg")
        side, x, y = self.square_of(photo)
        detected, _ = self.face_of(photo)
        crop = "%dx%d+%d+%d" % (side, side, x, y)
        # The square the detector chose, given by hand, gives the same face.
        self.assertEqual(self.face_of("--crop", crop, photo)[0], detected)
        tall = self.photo("astronaut-9x16.jpg")
        for args, square in [(["--gravity", "north"], "288x288+0+0"),
                             (["--gravity", "South"], "288x288+0+224"),
                             (["--fit"], "512x512-112+0"),
                             (["--crop", "100x300+10+20", "--gravity", "south"], "100x100+10+220")]:
            with self.subTest(args=args):
                _, err = self.face_of("-v", *args, tall)
                self.assertIn(": framed: --crop %s\n" % square, err)

    def test_bad_framing_is_refused(self):
        photo = self.photo("astronaut.jpg")
        for args in [["--crop", "10x10"], ["--crop", "0x5+1+1"], ["--crop", "5x5+-1+1"],
                     ["--gravity", "up"], ["--dither", "bayer"], ["--gamma", "0"],
                     ["--sharpen", "-1"], ["--preview", "--packed"]]:
            with self.subTest(args=args):
                code, out, err = run("import", *args, photo)
                self.assertEqual((code, out, err.count("\n")), (2, "", 1), err)
        self.assertEqual(run("import", "--crop", "10x10+600+0", photo),
                         (1, "", "pictopak: %s: the crop rectangle lies outside the picture\n" % photo))

    def test_preview_labels_give_their_faces(self):
        photo = self.photo("astronaut.jpg")
        with tempfile.TemporaryDirectory() as tmp:
            sheet = os.path.join(tmp, "sheet.png")
            self.assertEqual(run("import", "--preview", photo, "-o", sheet), (0, "", ""))
            width, height, grey = read_grey_png(sheet)
        # Four columns of cells 146 pixels wide (48 x 3 and a frame), 8 apart,
        # each with a label 12 pixels high under it.
        self.assertEqual(width, 8 + 4 * (146 + 8))

        def cell(index):
            left = 8 + (index % 4) * 154 + 1
            top = 8 + (index // 4) * (146 + 12 + 8) + 1
            return "".join("1" if grey[top + 3 * y + 1][left + 3 * x + 1] == 0 else "0"
                           for y in range(48) for x in range(48))

        labels = {0: [], 1: ["--dither", "atkinson"], 2: ["--dither", "floyd"],
                  3: ["--dither", "ordered"], 8: ["--sharpen", "0"], 9: ["--sharpen", "1.5"],
                  10: ["--normalize"], 11: ["--invert"], 12: ["--no-detect"],
                  13: ["--gravity", "north"], 14: ["--fit"]}
        for index, options in labels.items():
            with self.subTest(options=options):
                self.assertEqual(cell(index), self.face_of(*options, photo)[0])


class Netpbm(unittest.TestCase):
    """The tool's own reader: every variant of one picture gives one face."""

    def test_plain_and_binary_bitmaps_greymaps_and_pixmaps(self):
        rng = random.Random(5)
        pixels = [[rng.random() < 0.4 for _ in range(48)] for _ in range(48)]
        expected = "".join(
            "".join("0x%04X," % int("".join("1" if pixels[y][x] else "0"
                                            for x in range(16 * g, 16 * g + 16)), 2)
                    for g in range(3)) + "\n" for y in range(48))

        def rows(dark, light):
            return [[dark if p else light for p in row] for row in pixels]

        def bitmap_rows():
            return b"".join(bytes(sum(128 >> i for i in range(8) if row[8 * b + i])
                                  for b in range(6)) for row in pixels)

        variants = {
            "P1": b"P1\n# plain bitmap\n48 48\n" + "\n".join(
                "".join("1" if p else "0" for p in row) for row in pixels).encode() + b"\n",
            "P4": b"P4 48 48\n" + bitmap_rows(),
            "P2": b"P2\n48 48\n255\n" + "\n".join(
                " ".join(str(v) for v in row) for row in rows(0, 255)).encode(),
            "P5": b"P5\n48\n48\n100\n" + bytes(v for row in rows(0, 100) for v in row),
            "P3": b"P3 48 48 15\n" + " ".join(
                "%d %d %d" % (v, v, v) for row in rows(0, 15) for v in row).encode(),
            "P6": b"P6\n48 48\n255\n" + bytes(c for row in rows(0, 255) for v in row
                                              for c in (v, v, v)),
        }
        for kind, data in variants.items():
            with self.subTest(kind=kind):
                self.assertEqual(run("import", "-", stdin=data), (0, expected, ""))

    def test_a_long_strip_is_refused_its_padded_square_quickly(self):
        # 8x100000: padded to a square, 100000x100000 pixels to resample.
        strip = b"P4 8 100000\n" + bytes(100000)
        start = time.monotonic()
        self.assertEqual(run("import", "--fit", "-", stdin=strip),
                         (1, "", "pictopak: standard input: the picture is too long and narrow "
                                 "to pad to a square (over 16384 pixels a side); crop it first\n"))
        self.assertLess(time.monotonic() - start, 5)
        self.assertEqual(run("import", "--fit", "--crop", "8x800+0+0", "-", stdin=strip)[0], 0)
        # The contact sheet leaves out its --fit face rather than failing.
        with tempfile.TemporaryDirectory() as tmp:
            sheet = os.path.join(tmp, "sheet.png")
            self.assertEqual(run("import", "--preview", "-", "-o", sheet, stdin=strip),
                             (0, "", ""))
            self.assertEqual(read_grey_png(sheet)[0], 8 + 4 * (146 + 8))


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main()
