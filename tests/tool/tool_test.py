#!/usr/bin/env python3
"""Runs the built pictopak tool as a user would and checks what it prints.

Usage: tool_test.py PATH/TO/pictopak [unittest arguments]
"""
import os
import random
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

TOOL = None  # set from the command line
HEADER = os.path.join(os.path.dirname(__file__), "..", "..", "include", "pictopak.h")

CLEAR_TEXT = "0x0000,0x0000,0x0000,\n" * 48
SET_TEXT = "0xFFFF,0xFFFF,0xFFFF,\n" * 48
CLEAR_PACKED = " ,\\m{?h\\)X\n"


def run(*args, stdin=b""):
    if isinstance(stdin, str):
        stdin = stdin.encode()
    done = subprocess.run([TOOL, *args], input=stdin, capture_output=True, timeout=60)
    return done.returncode, done.stdout, done.stderr.decode()


def face_text(pixels):
    """Canonical face text of the set of (column, row) pixels."""
    lines = []
    for row in range(48):
        bits = "".join("1" if (column, row) in pixels else "0" for column in range(48))
        groups = ["0x%04X," % int(bits[16 * g:16 * g + 16], 2) for g in range(3)]
        lines.append("".join(groups) + "\n")
    return "".join(lines)


def random_face(seed, density):
    rng = random.Random(seed)
    return {(c, r) for r in range(48) for c in range(48) if rng.random() < density}


CHECKERBOARD = {(c, r) for r in range(48) for c in range(48) if (c + r) % 2 == 0}


def png_grey_alpha(width, height, grey, alpha):
    """A PNG of one grey level and one opacity everywhere."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = (b"\x00" + bytes([grey, alpha]) * width) * height
    header = struct.pack(">IIBBBBB", width, height, 8, 4, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


class ToolCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def ok(self, *args, stdin=b""):
        """Runs a command that must succeed silently; returns its output."""
        code, out, err = run(*args, stdin=stdin)
        self.assertEqual((code, err), (0, ""), args)
        return out


class EncodeDecode(ToolCase):
    def test_known_face(self):
        self.assertEqual(self.ok("encode", stdin=CLEAR_TEXT), CLEAR_PACKED.encode())
        self.assertEqual(self.ok("decode", "-", stdin=CLEAR_PACKED), CLEAR_TEXT.encode())

    def test_round_trips(self):
        for seed, density in [(1, 0.05), (2, 0.5), (3, 0.95)]:
            text = face_text(random_face(seed, density))
            packed = self.ok("encode", stdin=text)
            self.assertLessEqual(len(packed), 624)
            self.assertEqual(self.ok("decode", stdin=packed), text.encode())
        text = face_text(CHECKERBOARD)
        self.assertEqual(self.ok("decode", stdin=self.ok("encode", stdin=text)), text.encode())

    def test_files_and_output_option(self):
        face_file, packed_file = self.path("face.txt"), self.path("face.packed")
        text = face_text(random_face(4, 0.3))
        with open(face_file, "w") as f:
            f.write(text)
        self.assertEqual(self.ok("encode", face_file, "-o", packed_file), b"")
        self.assertEqual(self.ok("decode", packed_file), text.encode())

    def test_lenient_face_text(self):
        bare = SET_TEXT.replace("0x", "").replace(",", "").replace("\n", "").lower()
        self.assertEqual(self.ok("encode", stdin=bare), self.ok("encode", stdin=SET_TEXT))

    def test_excess_digits_warn_and_succeed(self):
        code, out, err = run("encode", stdin=CLEAR_TEXT + "7")
        self.assertEqual(code, 0)
        self.assertEqual(out, CLEAR_PACKED.encode())
        self.assertEqual(err, "pictopak: warning: standard input: more than 576 hexadecimal "
                              "digits; the first 576 were used\n")


class Show(ToolCase):
    # Column 0: upper pixel only; column 1: lower only; column 2: both.
    # Row 47 of column 47: the lower half of the last line's last cell.
    PIXELS = {(0, 0), (1, 1), (2, 0), (2, 1), (47, 47)}

    def expected(self, upper, lower, both):
        first = upper + lower + both + " " * 45 + "\n"
        last = " " * 47 + lower + "\n"
        return first + (" " * 48 + "\n") * 22 + last

    def test_known_face(self):
        text = face_text(self.PIXELS)
        self.assertEqual(self.ok("show", stdin=text).decode(),
                         self.expected("\u2580", "\u2584", "\u2588"))
        self.assertEqual(self.ok("show", "--ascii", stdin=text).decode(),
                         self.expected('"', ",", "#"))

    def test_packed_text_shows_the_same(self):
        for pixels in [self.PIXELS, random_face(5, 0.4), set()]:
            text = face_text(pixels)
            packed = self.ok("encode", stdin=text)
            self.assertEqual(self.ok("show", stdin=packed), self.ok("show", stdin=text))
            self.assertEqual(self.ok("show", "--from", "packed", stdin=packed),
                             self.ok("show", "--from", "face", stdin=text))

    def test_short_face_text_is_not_taken_for_packed_text(self):
        code, out, err = run("show", stdin=SET_TEXT[:-40])
        self.assertEqual((code, out), (1, b""))
        self.assertIn("too few hexadecimal digits", err)

    def test_forced_form(self):
        packed = self.ok("encode", stdin=face_text(random_face(6, 0.5)))
        code, _, err = run("show", "--from", "face", stdin=packed)
        self.assertEqual(code, 1)
        self.assertIn("too few hexadecimal digits", err)


class Images(ToolCase):
    FACES = [set(), CHECKERBOARD, random_face(7, 0.5), random_face(8, 0.1),
             {(c, r) for r in range(48) for c in range(48)}]

    def export_then_import(self, text, name, scale, *import_args):
        image = self.path(name)
        self.assertEqual(self.ok("export", "-o", image, "--scale", str(scale), stdin=text), b"")
        return self.ok("import", image, *import_args).decode()

    def test_export_then_import_gives_the_same_face(self):
        for pixels in self.FACES:
            text = face_text(pixels)
            for name, scale in [("a.png", 1), ("b.pbm", 1), ("c.png", 2), ("d.pbm", 3),
                                ("e.png", 5), ("f.PNG", 8)]:
                with self.subTest(pixels=len(pixels), name=name, scale=scale):
                    self.assertEqual(self.export_then_import(text, name, scale), text)

    def test_packed_input_and_output(self):
        text = face_text(random_face(9, 0.3))
        packed = self.ok("encode", stdin=text)
        self.ok("export", "-o", self.path("p.png"), stdin=packed)
        self.assertEqual(self.ok("import", "--packed", self.path("p.png")), packed)

    def test_threshold_invert_and_dither(self):
        text = face_text(random_face(10, 0.4))
        complement = face_text({(c, r) for r in range(48) for c in range(48)}
                               - random_face(10, 0.4))
        self.assertEqual(self.export_then_import(text, "i.png", 2, "--invert"), complement)
        self.assertEqual(self.export_then_import(text, "t.png", 2, "--threshold", "255"), SET_TEXT)
        self.assertEqual(self.export_then_import(CLEAR_TEXT, "w.png", 1, "--threshold", "254"),
                         CLEAR_TEXT)
        # A picture that is all black or all white dithers to itself.
        self.assertEqual(self.export_then_import(SET_TEXT, "k.png", 2, "--dither"), SET_TEXT)
        self.assertEqual(self.export_then_import(CLEAR_TEXT, "l.png", 2, "--dither"), CLEAR_TEXT)

    def test_mid_grey_dithers_to_half_the_pixels(self):
        image = self.path("grey.png")
        with open(image, "wb") as f:
            f.write(png_grey_alpha(96, 96, 128, 255))
        text = self.ok("import", "--dither", image).decode()
        set_bits = sum(bin(int(d, 16)).count("1") for d in re.findall(r"0x([0-9A-F]{4})", text))
        self.assertAlmostEqual(set_bits / 2304, 0.5, delta=0.05)

    def test_pbm_layout(self):
        image = self.path("s.pbm")
        self.ok("export", "--scale", "2", "-o", image, stdin=face_text({(0, 0)}))
        with open(image, "rb") as f:
            data = f.read()
        header = b"P4\n96 96\n"
        self.assertEqual(data[:len(header)], header)
        self.assertEqual(len(data), len(header) + 96 * 12)
        rows = [data[len(header) + 12 * y:len(header) + 12 * y + 12] for y in range(3)]
        self.assertEqual(rows, [b"\xc0" + b"\x00" * 11] * 2 + [b"\x00" * 12])

    def test_centre_of_a_wide_picture(self):
        # 96x48 PGM: the middle 48 columns hold the face, the sides are black.
        pixels = random_face(11, 0.5)
        rows = bytes(0 if (x < 24 or x >= 72 or (x - 24, y) in pixels) else 255
                     for y in range(48) for x in range(96))
        image = self.path("wide.pgm")
        with open(image, "wb") as f:
            f.write(b"P5\n96 48\n255\n" + rows)
        self.assertEqual(self.ok("import", image).decode(), face_text(pixels))

    def test_transparency_counts_as_white(self):
        for alpha, expected in [(0, CLEAR_TEXT), (255, SET_TEXT)]:
            image = self.path("alpha%d.png" % alpha)
            with open(image, "wb") as f:
                f.write(png_grey_alpha(60, 60, 0, alpha))
            self.assertEqual(self.ok("import", image).decode(), expected)

    def test_bundled_example(self):
        example = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "face.png")
        text = self.ok("import", example).decode()
        self.assertNotIn(text, (CLEAR_TEXT, SET_TEXT))
        self.assertEqual(self.ok("decode", stdin=self.ok("encode", stdin=text)).decode(), text)


class Errors(ToolCase):
    def check(self, args, stdin, code, message):
        got_code, out, err = run(*args, stdin=stdin)
        self.assertEqual(got_code, code, args)
        self.assertEqual(out, b"", args)
        self.assertEqual(err.count("\n"), 1, err)
        self.assertRegex(err, "^pictopak: " + message, args)

    def test_bad_input_exits_1(self):
        not_image = self.path("not-an-image.png")
        with open(not_image, "w") as f:
            f.write("hello")
        cases = [
            (["encode"], "0" * 575, "standard input: too few hexadecimal digits: a face needs 576$"),
            (["encode"], "", "standard input: too few hexadecimal digits"),
            (["decode"], "~" * 704, "standard input: packed text too long: its number needs "
                                    r"more than 576 base-256 digits$"),
            (["show"], "~" * 704, "standard input: packed text too long"),
            (["export", "-o", self.path("x.png")], "~" * 800, "standard input: packed text too long"),
            (["encode"], " " * (1024 * 1024 + 1), "standard input: input larger than 1 MiB$"),
            (["decode", self.path("missing")], "",
             "cannot open .*missing: No such file or directory$"),
            (["import", not_image], "", re.escape(not_image) + ": unreadable image: "),
            (["import"], "", "standard input: unreadable image: "),
            (["import", "-"], "P4\n16 16\n" + "\0" * 31, "standard input: unreadable image: PBM "
                                                         "data cut short$"),
            (["encode", "-o", self.path("no/such/dir")], CLEAR_TEXT, "cannot create "),
        ]
        for args, stdin, message in cases:
            with self.subTest(args=args):
                self.check(args, stdin, 1, message)

    def test_bad_usage_exits_2(self):
        cases = [
            [],
            ["frobnicate"],
            ["encode", "--bogus"],
            ["encode", "a", "b"],
            ["show", "--from", "picture"],
            ["import", "--threshold", "256"],
            ["import", "--threshold", "10", "--dither"],
            ["export", "--scale", "0", "-o", "x.png"],
            ["export", "--scale", "65", "-o", "x.png"],
            ["export", "-o", "face.gif"],
            ["export"],
            ["export", "--format", "jpeg"],
        ]
        for args in cases:
            with self.subTest(args=args):
                self.check(args, CLEAR_TEXT, 2, ".")

    def test_exactly_1_mib_is_accepted(self):
        code, out, _ = run("encode", stdin=CLEAR_TEXT + " " * (1024 * 1024 - len(CLEAR_TEXT)))
        self.assertEqual((code, out), (0, CLEAR_PACKED.encode()))


class HelpAndVersion(ToolCase):
    def test_help_on_every_command(self):
        for command in ["", "encode", "decode", "show", "import", "export"]:
            with self.subTest(command=command):
                out = self.ok(*command.split(), "--help").decode()
                self.assertIn("Usage: pictopak " + (command + " " if command else ""), out)

    def test_version_comes_from_the_header(self):
        with open(HEADER) as f:
            version = re.search(r'#define PICTOPAK_VERSION_STRING "([^"]+)"', f.read()).group(1)
        self.assertEqual(self.ok("--version").decode(), "pictopak %s\n" % version)


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main()
