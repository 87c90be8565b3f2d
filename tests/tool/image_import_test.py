#!/usr/bin/env python3
"""Imports real and hostile images with the built pictopak tool.

Usage: image_import_test.py PATH/TO/pictopak GROUP
"""
import os
import re
import resource
import struct
import subprocess
import sys
import tempfile
import time
import unittest

TOOL = None  # set from the command line
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
HOSTILE = os.path.join(ROOT, "fuzz", "regressions", "image")
FACE_LINE = re.compile(r"^(0x[0-9A-F]{4},){3}$")


def run(*args, stdin=b""):
    done = subprocess.run([TOOL, *args], input=stdin, capture_output=True, timeout=60)
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")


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

    def test_preview_writes_a_contact_sheet(self):
        with tempfile.TemporaryDirectory() as tmp:
            sheet = os.path.join(tmp, "sheet.png")
            code, out, err = run("import", "--preview", self.photo("astronaut.jpg"), "-o", sheet)
            self.assertEqual((code, out, err), (0, "", ""))
            with open(sheet, "rb") as f:
                data = f.read()
            self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
            width, height = struct.unpack(">II", data[16:24])
            self.assertGreater(width, 4 * 144)
            self.assertGreater(height, 4 * 144)


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main()
