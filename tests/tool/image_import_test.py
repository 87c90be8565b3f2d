#!/usr/bin/env python3
"""Imports real and hostile images with the built pictopak tool.

Usage: image_import_test.py PATH/TO/pictopak GROUP
"""
import os
import re
import resource
import subprocess
import sys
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


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main()
