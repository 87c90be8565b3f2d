#!/usr/bin/env python3
"""Runs the built pictopak tool as a user would and checks what it prints.

Usage: tool_test.py PATH/TO/pictopak [unittest arguments]
"""
import email
import email.policy
import os
import pty
import random
import re
import resource
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zlib

TOOL = None  # set from the command line
SOURCE = os.path.join(os.path.dirname(__file__), "..", "..")
HEADER = os.path.join(SOURCE, "include", "pictopak.h")
MANUAL = os.path.join(SOURCE, "docs", "pictopak.1.in")
BASH_COMPLETION = os.path.join(SOURCE, "tools", "completion", "pictopak.bash")
ZSH_COMPLETION = os.path.join(SOURCE, "tools", "completion", "_pictopak")
COMMANDS = ["encode", "decode", "show", "import", "export", "gallery"]

CLEAR_TEXT = "0x0000,0x0000,0x0000,\n" * 48
SET_TEXT = "0xFFFF,0xFFFF,0xFFFF,\n" * 48
CLEAR_PACKED = " ,\\m{?h\\)X\n"


def tool_environment(**changes):
    """The environment the tool runs in: a UTF-8 locale, no colour wishes."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("NO_COLOR", "LANG", "LANGUAGE") and not k.startswith("LC_")}
    env["LC_ALL"] = "C.UTF-8"
    env.update(changes)
    return env


def run(*args, stdin=b"", env=None, cwd=None, preexec_fn=None):
    if isinstance(stdin, str):
        stdin = stdin.encode()
    done = subprocess.run([TOOL, *args], input=stdin, capture_output=True, timeout=60,
                          env=env or tool_environment(), cwd=cwd, preexec_fn=preexec_fn)
    return done.returncode, done.stdout, done.stderr.decode()


def run_on_terminal(*args, stdin_file, env=None):
    """Runs the tool with standard output on a pseudo-terminal: exit status,
    what the terminal got, and standard error."""
    try:
        main, secondary = pty.openpty()
    except OSError as error:
        raise unittest.SkipTest("no pseudo-terminal: %s" % error)
    with open(stdin_file, "rb") as source:
        done = subprocess.Popen([TOOL, *args], stdin=source, stdout=secondary,
                                stderr=subprocess.PIPE, env=env or tool_environment(TERM="xterm"))
    os.close(secondary)
    shown = b""
    while True:
        try:
            chunk = os.read(main, 65536)
        except OSError:  # the terminal's other end has closed
            break
        if not chunk:
            break
        shown += chunk
    err = done.stderr.read().decode()
    done.stderr.close()
    code = done.wait(timeout=60)
    os.close(main)
    return code, shown.replace(b"\r\n", b"\n"), err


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


def read_png(data):
    """(width, height, channels, rows) of an 8-bit grey or grey-alpha PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (0, 4), (depth, colour)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = 1 if colour == 0 else 2
    raw, stride, rows, previous = zlib.decompress(idat), width * channels, [], bytes(width * channels)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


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
        self.assertEqual(self.export_then_import(SET_TEXT, "k.png", 2, "--dither", "floyd"), SET_TEXT)
        self.assertEqual(self.export_then_import(CLEAR_TEXT, "l.png", 2, "--dither", "floyd"), CLEAR_TEXT)

    def test_mid_grey_dithers_to_half_the_pixels(self):
        image = self.path("grey.png")
        with open(image, "wb") as f:
            f.write(png_grey_alpha(96, 96, 128, 255))
        text = self.ok("import", "--no-detect", "--sharpen", "0", "--dither", "floyd", image).decode()
        set_bits = sum(bin(int(d, 16)).count("1") for d in re.findall(r"0x([0-9A-F]{4})", text))
        self.assertAlmostEqual(set_bits / 2304, 0.5, delta=0.05)

    def test_dithering_gives_one_exact_face(self):
        # A 48x48 grey picture, taken as it is: grey level min(255, (x^2 + y^2) / 18).
        # The face was worked out apart from the tool, by Floyd-Steinberg error
        # diffusion in the plain order; a moved weight or threshold changes it.
        image = self.path("gradient.pgm")
        with open(image, "wb") as f:
            f.write(b"P5\n48 48\n255\n" + bytes(min(255, (x * x + y * y) // 18)
                                                 for y in range(48) for x in range(48)))
        with open(os.path.join(os.path.dirname(__file__), "dithered-gradient.txt")) as f:
            self.assertEqual(self.ok("import", "--no-detect", "--sharpen", "0", "--dither", "floyd", image).decode(), f.read())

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


# The tool's answers to one command line each: (arguments, standard input,
# exit status, standard output or None for any, a pattern for the one line of
# standard error or None for none). "DIR" in an argument stands for a scratch
# directory.
LONG_PACKED = "~" * 704
EXCESS = "pictopak: warning: standard input: more than 576 hexadecimal digits; the first 576 were used$"
CASES = [
    # Commands and options that do not exist, named with the nearest valid one.
    ([], "", 2, b"", "^pictopak: name a command: encode, decode, show, import"),
    (["bogus"], "", 2, b"", '^pictopak: unknown command "bogus"; the commands are encode, '),
    (["Encode"], "", 2, b"", r'^pictopak: unknown command "Encode"; did you mean encode\? '
                             r"\(see pictopak --help\)$"),
    (["dcode"], "", 2, b"", r'^pictopak: unknown command "dcode"; did you mean decode\?'),
    (["-V"], "", 2, b"", r"^pictopak: unknown option -V; did you mean --version\?"),
    (["encode", "--outptu", "x"], "", 2, b"",
     r"^pictopak: encode: unknown option --outptu; did you mean --output\? "
     r"\(see pictopak encode --help\)$"),
    (["show", "--inverse"], "", 2, b"", r"^pictopak: show: unknown option --inverse; did you mean "
                                        r"--invert\?"),
    (["decode", "-x"], "", 2, b"", r"^pictopak: decode: unknown option -x \(see "),
    (["encode", "--bogus"], "", 2, b"", r"^pictopak: encode: unknown option --bogus "
                                        r"\(see pictopak encode --help\)$"),
    # Option values in words; numbers are no aliases for them.
    (["show", "--from", "picture"], "", 2, b"",
     '^pictopak: show: --from must be face, packed or auto, not "picture"'),
    (["show", "--from", "2"], "", 2, b"", '^pictopak: show: --from must be face, packed or auto, '
                                          'not "2"'),
    (["export", "--format", "1", "-o", "DIR/x.png"], CLEAR_TEXT, 2, b"",
     '^pictopak: export: --format must be png, pbm, svg or xbm, not "1"'),
    (["export", "--format", "jpeg"], CLEAR_TEXT, 2, b"", "--format must be png, pbm, svg or xbm"),
    (["show", "--color", "1"], "", 2, b"", '--color must be auto, always or never, not "1"'),
    (["import", "--threshold", "256"], "", 2, b"",
     '^pictopak: import: --threshold must be a whole number from 0 to 255, not "256"'),
    (["export", "--scale", "0", "-o", "DIR/x.png"], CLEAR_TEXT, 2, b"",
     '--scale must be a whole number from 1 to 64, not "0"'),
    (["export", "--scale", "65", "-o", "DIR/x.png"], CLEAR_TEXT, 2, b"", 'not "65"'),
    (["export", "--scale", "0x10", "-o", "DIR/x.png"], CLEAR_TEXT, 2, b"", 'not "0x10"'),
    (["import", "--threshold", "10", "--dither", "floyd"], "", 2, b"",
     "^pictopak: import: --threshold and --dither cannot be used together"),
    (["show", "--ascii", "--unicode"], "", 2, b"", "--ascii and --unicode cannot be used together"),
    (["encode", "-q", "-v"], "", 2, b"", "--quiet and --verbose cannot be used together"),
    (["export", "-o", "DIR/face.gif"], CLEAR_TEXT, 2, b"", "^pictopak: export: name the image "
                                                        r"format with --format, .* \.png, \.pbm"),
    (["export"], CLEAR_TEXT, 2, b"", "name the image format"),
    (["export", "--format", "pbm", "--transparent"], CLEAR_TEXT, 2, b"",
     "^pictopak: export: --transparent needs png or svg; pbm has no transparency"),
    (["encode", "--header", "A Name"], CLEAR_TEXT, 2, b"", '--header must be a field name .*"A Name"'),
    (["encode", "--header", "A:B"], CLEAR_TEXT, 2, b"", "--header must be a field name"),
    (["encode", "--header", ""], CLEAR_TEXT, 2, b"", '--header must be a field name .*""'),
    # Numbers that are no numbers: NaN slips past a range check.
    (["import", "--gamma", "nan", "DIR/file"], "", 2, b"",
     '^pictopak: import: --gamma must be a number from 0.05 to 20, not "nan"'),
    (["import", "--gamma", "inf", "DIR/file"], "", 2, b"", '--gamma must be a number .*"inf"'),
    (["import", "--gamma", "0x1p1", "DIR/file"], "", 2, b"", '--gamma must be a number'),
    (["import", "--sharpen", "NaN", "DIR/file"], "", 2, b"",
     '^pictopak: import: --sharpen must be a number from 0 to 5, not "NaN"'),
    (["import", "--sharpen", "-0.1", "DIR/file"], "", 2, b"", '--sharpen must be a number'),
    # Several files need names for their outputs.
    (["encode", "DIR/a", "DIR/b"], "", 2, b"", "^pictopak: encode: several input files need "
                                               "-o DIR or --suffix SUFFIX"),
    (["decode", "-", "DIR/b", "--suffix", ".txt"], "", 2, b"", "standard input has no name"),
    (["encode", "DIR/a", "DIR/b", "-o", "DIR/file"], "", 2, b"",
     "with several input files, -o names a directory"),
    (["encode", "DIR/a", "DIR/b", "-o", "-"], "", 2, b"", "cannot all go to standard output"),
    (["gallery", "DIR/file"], "", 2, b"", "^pictopak: gallery: name the sheet with -o SHEET.png "
                                          "or -o SHEET.html"),
    (["gallery", "DIR/file", "-o", "DIR/s.png", "--columns", "0"], "", 2, b"",
     "--columns must be a whole number from 1 to 64"),
    (["gallery", "DIR/file", "-o", "DIR/s.png", "--scale", "9"], "", 2, b"",
     "--scale must be a whole number from 1 to 8"),
    # Bad input.
    (["gallery", "DIR/missing", "-o", "DIR/s.png"], "", 1, b"",
     "^pictopak: cannot open .*missing: No such file or directory$"),
    (["encode"], "0" * 575, 1, b"", "^pictopak: standard input: too few hexadecimal digits: a "
                                    "face needs 576$"),
    (["decode"], LONG_PACKED, 1, b"", "^pictopak: standard input: packed text too long: its "
                                      r"number needs more than 576 base-256 digits$"),
    (["show"], LONG_PACKED, 1, b"", "standard input: packed text too long"),
    (["export", "-o", "DIR/x.png"], "~" * 800, 1, b"", "standard input: packed text too long"),
    (["encode"], " " * (1024 * 1024 + 1), 1, b"", "standard input: input larger than 1 MiB$"),
    (["decode", "DIR/missing"], "", 1, b"", "^pictopak: cannot open .*missing: No such file or "
                                            "directory$"),
    (["import", "DIR/not-an-image.png"], "", 1, b"", "not-an-image.png: unreadable image: "),
    (["import"], "", 1, b"", "standard input: unreadable image: "),
    (["import", "-"], "P4\n16 16\n" + "\0" * 31, 1, b"", "standard input: unreadable image: PBM "
                                                        "data cut short$"),
    (["encode", "-o", "DIR/no/such/dir"], CLEAR_TEXT, 1, b"", "^pictopak: cannot create "),
    # No digit at all is no face, not the face of all clear pixels.
    (["encode"], "", 1, b"", "^pictopak: no face text in standard input$"),
    (["encode"], "zz\n", 1, b"", "^pictopak: no face text in standard input$"),
    (["decode"], "", 1, b"", "^pictopak: no packed text in standard input$"),
    (["decode"], " \n\t\n", 1, b"", "^pictopak: no packed text in standard input$"),
    (["show"], "", 1, b"", "^pictopak: no face text or packed text in standard input$"),
    (["show", "--from", "packed"], "\n", 1, b"", "^pictopak: no packed text in standard input$"),
    (["export", "-o", "DIR/x.png"], "\n", 1, b"", "no face text or packed text in standard input"),
    # A short face text with other separators is face text, not packed text.
    (["show"], "0xFFFF;0x0000;0x1234;\n", 1, b"", "too few hexadecimal digits: a face needs 576$"),
    (["export", "--format", "pbm"], "{0x00FF;0xFF00}", 1, b"", "too few hexadecimal digits"),
    # Excess digits warn, and every command that reads face text says so.
    (["encode"], CLEAR_TEXT + "7", 0, CLEAR_PACKED.encode(), EXCESS),
    (["show", "--ascii"], CLEAR_TEXT + "7", 0, (" " * 48 + "\n").encode() * 24, EXCESS),
    (["export", "--format", "pbm"], CLEAR_TEXT + "7", 0, b"P4\n48 48\n" + b"\0" * 288, EXCESS),
    (["export", "--format", "pbm", "-q"], CLEAR_TEXT + "7", 0, b"P4\n48 48\n" + b"\0" * 288, None),
    # The largest scale is accepted.
    (["export", "--format", "pbm", "--scale", "64"], CLEAR_TEXT, 0,
     b"P4\n3072 3072\n" + b"\0" * (3072 * 384), None),
    # A header field pasted whole is read as its value, with a note.
    (["decode"], "Face-Picture:" + CLEAR_PACKED, 0, CLEAR_TEXT.encode(),
     '^pictopak: note: standard input: starts with the header field name "Face-Picture:"; '),
    (["decode", "-q"], "Face-Picture:" + CLEAR_PACKED, 0, CLEAR_TEXT.encode(), None),
    (["encode"], "Picture:\n" + "".join(" " + line + "\n" for line in CLEAR_TEXT.split()), 0, CLEAR_PACKED.encode(),
     "note: standard input: starts with the header field name"),
    (["decode"], "X-A: " + CLEAR_PACKED.strip() + "\nSubject: hi\n", 0, CLEAR_TEXT.encode(),
     "note: "),
    (["encode", "--header", "Face-Picture"], CLEAR_TEXT, 0,
     ("Face-Picture:" + CLEAR_PACKED).encode(), None),
]


class Cases(ToolCase):
    def test_table(self):
        with open(self.path("not-an-image.png"), "w") as f:
            f.write("hello")
        with open(self.path("file"), "w") as f:
            f.write(CLEAR_TEXT)
        for args, stdin, code, out, err in CASES:
            args = [a.replace("DIR", self.dir.name) for a in args]
            with self.subTest(args=args, stdin=stdin[:40]):
                got_code, got_out, got_err = run(*args, stdin=stdin)
                self.assertEqual(got_code, code, got_err)
                if out is not None:
                    self.assertEqual(got_out, out)
                if err is None:
                    self.assertEqual(got_err, "")
                else:
                    self.assertEqual(got_err.count("\n"), 1, got_err)
                    self.assertRegex(got_err, err)

    def test_exactly_1_mib_is_accepted(self):
        code, out, _ = run("encode", stdin=CLEAR_TEXT + " " * (1024 * 1024 - len(CLEAR_TEXT)))
        self.assertEqual((code, out), (0, CLEAR_PACKED.encode()))


class ManyFiles(ToolCase):
    def write(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def test_a_failing_file_does_not_stop_the_others(self):
        texts = {name: face_text(random_face(seed, 0.3)) for seed, name in enumerate("abc")}
        paths = [self.write(name + ".txt", text) for name, text in texts.items()]
        os.mkdir(self.path("out"))
        self.write("bad.txt", "0123")
        code, out, err = run("encode", paths[0], self.path("bad.txt"), self.path("missing.txt"),
                             *paths[1:], "-o", self.path("out"))
        self.assertEqual((code, out), (1, b""))
        lines = err.splitlines()
        self.assertEqual(len(lines), 2, err)
        self.assertRegex(lines[0], "^pictopak: .*bad.txt: too few hexadecimal digits")
        self.assertRegex(lines[1], "^pictopak: cannot open .*missing.txt")
        self.assertEqual(sorted(os.listdir(self.path("out"))), ["a.packed", "b.packed", "c.packed"])
        for name, text in texts.items():
            self.assertEqual(self.ok("decode", self.path("out/%s.packed" % name)), text.encode())

    def test_suffix_names_outputs_beside_their_inputs(self):
        a = self.write("a.txt", face_text(random_face(20, 0.5)))
        b = self.write("b.face.txt", face_text(random_face(21, 0.5)))
        code, out, err = run("encode", "-v", a, b, "--suffix", ".p")
        self.assertEqual((code, out), (0, b""))
        self.assertEqual(err, "pictopak: %s -> %s\npictopak: %s -> %s\n"
                         % (a, self.path("a.p"), b, self.path("b.face.p")))
        self.assertEqual(self.ok("decode", "--suffix", ".back", self.path("a.p"),
                                 self.path("b.face.p")), b"")
        self.assertEqual(self.read("a.back"), self.read("a.txt"))
        self.assertEqual(self.read("b.face.back"), self.read("b.face.txt"))

    def test_every_many_file_command(self):
        faces = [face_text(random_face(30 + i, 0.4)) for i in range(2)]
        inputs = [self.write("f%d.txt" % i, text) for i, text in enumerate(faces)]
        os.mkdir(self.path("png"))
        self.ok("export", *inputs, "-o", self.path("png"), "--format", "png")
        images = [self.path("png/f%d.png" % i) for i in range(2)]
        self.ok("import", *images, "--suffix", ".face")
        for i, text in enumerate(faces):
            self.assertEqual(self.read("png/f%d.face" % i), text.encode())
        self.ok("import", "--packed", *images, "--suffix", ".packed")
        self.ok("decode", *[self.path("png/f%d.packed" % i) for i in range(2)], "--suffix", ".t")
        self.assertEqual(self.read("png/f1.t"), faces[1].encode())
        # One input into a directory takes the command's own ending.
        self.ok("export", inputs[0], "--format", "svg", "-o", self.path("png"))
        self.assertTrue(self.read("png/f0.svg").startswith(b"<svg"))

    def test_outputs_that_clash_or_replace_an_input(self):
        os.makedirs(self.path("x"))
        os.makedirs(self.path("y"))
        first = self.write("x/face.txt", CLEAR_TEXT)
        second = self.write("y/face.txt", SET_TEXT)
        os.mkdir(self.path("out"))
        code, _, err = run("encode", first, second, "-o", self.path("out"))
        self.assertEqual(code, 1)
        self.assertRegex(err, "^pictopak: .*y/face.txt: not written: its output .*out/face.packed "
                              "is that of .*x/face.txt too\n$")
        self.assertEqual(self.read("out/face.packed"), CLEAR_PACKED.encode())
        code, _, err = run("decode", "--suffix", ".txt", first)
        self.assertEqual(code, 1)
        self.assertRegex(err, "face.txt: not written: the output would replace the input\n$")
        self.assertEqual(self.read("x/face.txt"), CLEAR_TEXT.encode())


class Output(ToolCase):
    def test_a_failed_write_keeps_the_earlier_file(self):
        target = self.path("face.pbm")
        self.ok("export", "-o", target, stdin=SET_TEXT)
        with open(target, "rb") as f:
            before = f.read()
        limit = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
        code, out, err = run("export", "--scale", "64", "-o", target, stdin=CLEAR_TEXT,
                             preexec_fn=limit)
        self.assertEqual((code, out), (1, b""))
        self.assertRegex(err, "^pictopak: cannot write .*face.pbm: File too large\n$")
        with open(target, "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(os.listdir(self.dir.name), ["face.pbm"])

    def test_a_replaced_file_keeps_its_permissions(self):
        target = self.path("face.packed")
        self.ok("encode", "-o", target, stdin=SET_TEXT)
        os.chmod(target, 0o640)
        self.ok("encode", "-o", target, stdin=CLEAR_TEXT)
        self.assertEqual(os.stat(target).st_mode & 0o777, 0o640)
        with open(target) as f:
            self.assertEqual(f.read(), CLEAR_PACKED)

    def test_full_device(self):
        for args in [["--help"], ["--version"], ["encode", "--help"], ["decode"],
                     ["decode", "-o", "/dev/full"]]:
            with self.subTest(args=args):
                with open("/dev/full", "wb") as full:
                    done = subprocess.run([TOOL, *args], input=CLEAR_PACKED.encode(), stdout=full,
                                          stderr=subprocess.PIPE, env=tool_environment())
                self.assertEqual(done.returncode, 1)
                self.assertRegex(done.stderr.decode(), "^pictopak: cannot write (standard output|"
                                                       "/dev/full): No space left on device\n$")

    def test_binary_output_is_kept_off_a_terminal(self):
        face = self.path("face.txt")
        with open(face, "w") as f:
            f.write(CLEAR_TEXT)
        for image_format in ["png", "pbm"]:
            code, shown, err = run_on_terminal("export", "--format", image_format, stdin_file=face)
            self.assertEqual((code, shown), (2, b""))
            self.assertRegex(err, "^pictopak: export: not writing a %s image to a terminal; name a "
                                  "file with -o FILE" % image_format.upper())
        code, shown, _ = run_on_terminal("export", "--format", "svg", stdin_file=face)
        self.assertEqual(code, 0)
        self.assertIn(b"<svg", shown)
        # The contact sheet of an import is a PNG too.
        photo = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "face.png")
        code, shown, err = run_on_terminal("import", "--preview", stdin_file=photo)
        self.assertEqual((code, shown), (2, b""))
        self.assertRegex(err, "^pictopak: import: not writing a PNG image to a terminal; name a "
                              "file with -o FILE")


class HeaderFields(ToolCase):
    def test_a_mail_parser_reads_the_field_back(self):
        for seed, density in [(40, 0.5), (41, 0.05), (42, 0.95)]:
            text = face_text(random_face(seed, density))
            packed = self.ok("encode", stdin=text).decode()
            field = self.ok("encode", "--header", "Face-Picture", stdin=text).decode()
            message = field + "Subject: a face\n\nbody\n"
            for policy in [email.policy.compat32, email.policy.default]:
                parsed = email.message_from_string(message, policy=policy)
                value = str(parsed["Face-Picture"])
                self.assertEqual(parsed["Subject"], "a face")
                self.assertEqual(value.split(), packed.split())
                self.assertEqual(self.ok("decode", stdin=value), text.encode())
            # And the whole field, as pasted from a message, decodes to the face.
            code, out, err = run("show", stdin=message)
            self.assertEqual((code, out), (0, self.ok("show", stdin=text)))
            self.assertIn("Face-Picture", err)

    def test_every_line_fits_a_header(self):
        field = self.ok("encode", "--header", "Face-Picture",
                        stdin=face_text(random_face(43, 0.5))).decode()
        lines = field.split("\n")
        self.assertEqual(lines[-1], "")
        self.assertTrue(all(line.startswith(" ") for line in lines[1:-1]), lines)
        self.assertTrue(all(len(line) <= 998 for line in lines))


class Formats(ToolCase):
    FACE = random_face(50, 0.4)

    def export(self, *args, pixels=None):
        return self.ok("export", *args, stdin=face_text(self.FACE if pixels is None else pixels))

    def test_svg_is_one_path_of_the_set_pixels(self):
        for args, ink, paper in [([], "#000", "#fff"), (["--invert"], "#fff", "#000"),
                                 (["--transparent"], "#000", None)]:
            with self.subTest(args=args):
                svg = ElementTree.fromstring(self.export("--format", "svg", "--scale", "3", *args))
                ns = "{http://www.w3.org/2000/svg}"
                self.assertEqual((svg.get("width"), svg.get("viewBox")), ("144", "0 0 48 48"))
                paths = svg.findall(ns + "path")
                self.assertEqual(len(paths), 1)
                self.assertEqual(paths[0].get("fill"), ink)
                rects = svg.findall(ns + "rect")
                self.assertEqual([r.get("fill") for r in rects], [paper] if paper else [])
                drawn = set()
                for x, y, run_length in re.findall(r"M(\d+) (\d+)h(\d+)v1h-\3z", paths[0].get("d")):
                    drawn |= {(int(x) + i, int(y)) for i in range(int(run_length))}
                self.assertEqual(re.sub(r"M(\d+) (\d+)h(\d+)v1h-\3z", "", paths[0].get("d")), "")
                self.assertEqual(drawn, self.FACE)

    def test_xbm_bits(self):
        for args, ink in [([], self.FACE), (["--invert"], None)]:
            with self.subTest(args=args):
                out = self.path("my face.xbm")
                self.export("-o", out, *args)
                with open(out) as f:
                    xbm = f.read()
                self.assertRegex(xbm, "^#define my_face_width 48\n#define my_face_height 48\n"
                                      "static unsigned char my_face_bits\\[\\] = \\{")
                values = [int(v, 16) for v in re.findall(r"0x([0-9a-f]{2})", xbm)]
                self.assertEqual(len(values), 48 * 6)
                drawn = {(x, y) for y in range(48) for x in range(48)
                         if values[y * 6 + x // 8] >> (x % 8) & 1}
                everything = {(x, y) for y in range(48) for x in range(48)}
                self.assertEqual(drawn, ink if ink is not None else everything - self.FACE)

    def test_png_invert_and_transparency(self):
        for args, channels, set_pixel, clear_pixel in [
                ([], 1, (0,), (255,)), (["--invert"], 1, (255,), (0,)),
                (["--transparent"], 2, (0, 255), (255, 0)),
                (["--invert", "--transparent"], 2, (255, 255), (0, 0))]:
            with self.subTest(args=args):
                width, height, got_channels, rows = read_png(self.export("--format", "png", *args))
                self.assertEqual((width, height, got_channels), (48, 48, channels))
                for y in range(48):
                    for x in range(48):
                        pixel = tuple(rows[y][x * channels:(x + 1) * channels])
                        self.assertEqual(pixel, set_pixel if (x, y) in self.FACE else clear_pixel)

    def test_pbm_invert(self):
        image = self.path("i.pbm")
        self.export("--invert", "-o", image)
        everything = {(x, y) for y in range(48) for x in range(48)}
        self.assertEqual(self.ok("import", image).decode(), face_text(everything - self.FACE))


class ShowStyles(ToolCase):
    PIXELS = {(0, 0), (1, 1), (2, 0), (2, 1)}

    def first_line(self, *args, env=None):
        code, out, err = run("show", *args, stdin=face_text(self.PIXELS), env=env)
        self.assertEqual((code, err), (0, ""))
        return out.decode().split("\n")[0]

    def test_invert_and_color(self):
        self.assertEqual(self.first_line("--ascii", "--invert"), ',"' + " " + "#" * 45)
        self.assertEqual(self.first_line("--ascii", "--color", "always"),
                         '\x1b[30;47m",#' + " " * 45 + "\x1b[0m")
        self.assertEqual(self.first_line("--ascii", "--color", "never"), '",#' + " " * 45)
        self.assertEqual(self.first_line("--ascii"), '",#' + " " * 45)  # auto, to a pipe

    def test_plain_fallback_outside_utf8(self):
        plain = '",#' + " " * 45
        self.assertEqual(self.first_line(env=tool_environment(LC_ALL="C")), plain)
        self.assertEqual(self.first_line(env=tool_environment(LC_ALL="POSIX")), plain)
        self.assertEqual(self.first_line(env=tool_environment()), "\u2580\u2584\u2588" + " " * 45)
        self.assertEqual(self.first_line("--unicode", env=tool_environment(LC_ALL="C")),
                         "\u2580\u2584\u2588" + " " * 45)

    def test_color_on_a_terminal_unless_declined(self):
        face = self.path("face.txt")
        with open(face, "w") as f:
            f.write(face_text(self.PIXELS))
        for env, colored in [(tool_environment(TERM="xterm"), True),
                             (tool_environment(TERM="xterm", NO_COLOR="1"), False),
                             (tool_environment(TERM="dumb"), False)]:
            code, shown, err = run_on_terminal("show", "--ascii", stdin_file=face, env=env)
            self.assertEqual((code, err), (0, ""))
            first = shown.decode().split("\n")[0]
            self.assertEqual(first, '\x1b[30;47m",#' + " " * 45 + "\x1b[0m" if colored
                             else '",#' + " " * 45)

    def test_several_faces_under_their_names(self):
        a, b = self.path("a.txt"), self.path("b.packed")
        with open(a, "w") as f:
            f.write(face_text(self.PIXELS))
        with open(b, "w") as f:
            f.write(CLEAR_PACKED)
        code, out, err = run("show", "--ascii", a, self.path("missing"), b)
        self.assertEqual(code, 1)
        self.assertRegex(err, "^pictopak: cannot open .*missing: No such file or directory\n$")
        lines = out.decode().split("\n")
        self.assertEqual(lines[0], a + ":")
        self.assertEqual(lines[1], '",#' + " " * 45)
        self.assertEqual(lines[25:27], ["", b + ":"])
        self.assertEqual(len(lines), 24 * 2 + 3 + 1)


class HelpAndVersion(ToolCase):
    def test_help_on_every_command(self):
        for command in ["", "encode", "decode", "show", "import", "export", "gallery"]:
            with self.subTest(command=command):
                out = self.ok(*command.split(), "--help").decode()
                self.assertIn("Usage: pictopak " + (command + " " if command else ""), out)
                # The parser's bookkeeping stays out of what a person reads.
                self.assertNotIn("Excludes:", out)
                self.assertNotRegex(out, r"\{(true|false)\}")

    def test_options_that_exclude_each_other_still_clash(self):
        code, _, err = run("show", "-q", "-v", stdin=CLEAR_TEXT)
        self.assertEqual(code, 2)
        self.assertIn("--quiet", err)

    def test_version_comes_from_the_header(self):
        with open(HEADER) as f:
            version = re.search(r'#define PICTOPAK_VERSION_STRING "([^"]+)"', f.read()).group(1)
        self.assertEqual(self.ok("--version").decode(), "pictopak %s\n" % version)


class Gallery(ToolCase):
    FACES = [random_face(60 + i, 0.1 + 0.1 * i) for i in range(5)]

    def make_inputs(self):
        paths = []
        for i, pixels in enumerate(self.FACES):
            paths.append(self.path("face<%d>&.txt" % i))
            with open(paths[-1], "w") as f:
                f.write(face_text(pixels) if i % 2 else self.ok("encode", stdin=face_text(pixels)).decode())
        return paths

    def test_png_sheet_holds_every_face_in_its_cell_with_a_label(self):
        paths = self.make_inputs()
        sheet = self.path("sheet.png")
        code, out, err = run("gallery", *paths[:2], self.path("missing"), *paths[2:], "-o", sheet,
                             "--columns", "2", "--scale", "3")
        self.assertEqual((code, out), (1, b""))
        self.assertRegex(err, "^pictopak: cannot open .*missing: No such file or directory\n$")
        with open(sheet, "rb") as f:
            width, height, channels, rows = read_png(f.read())
        cell, label_rows = 48 * 3 + 2, 4 + 8
        self.assertEqual((width, height, channels), (8 + 2 * (cell + 8), 8 + 3 * (cell + label_rows + 8), 1))
        for i, pixels in enumerate(self.FACES):
            left, top = 8 + (i % 2) * (cell + 8), 8 + (i // 2) * (cell + label_rows + 8)
            with self.subTest(face=i):
                drawn = {(x, y) for y in range(48) for x in range(48)
                         if rows[top + 1 + 3 * y + 1][left + 1 + 3 * x + 1] == 0}
                self.assertEqual(drawn, pixels)
                label = [rows[y][left:left + cell] for y in range(top + cell + 4, top + cell + label_rows)]
                self.assertTrue(any(0 in line for line in label))
        # The empty sixth cell stays white.
        left, top = 8 + cell + 8, 8 + 2 * (cell + label_rows + 8)
        self.assertTrue(all(rows[y][left:left + cell] == b"\xff" * cell for y in range(top, height)))

    def test_html_sheet_captions_each_face(self):
        paths = self.make_inputs()
        html = self.ok("gallery", *paths, "--format", "html", "-o", "-").decode()
        self.assertTrue(html.startswith("<!DOCTYPE html>"))
        captions = re.findall(r"<figcaption>(.*?)</figcaption>", html)
        self.assertEqual(captions, ["face&lt;%d&gt;&amp;.txt" % i for i in range(5)])
        svgs = re.findall(r"<svg.*?</svg>", html, re.S)
        for svg, pixels in zip(svgs, self.FACES):
            path = ElementTree.fromstring(svg).find("{http://www.w3.org/2000/svg}path").get("d")
            drawn = set()
            for x, y, n in re.findall(r"M(\d+) (\d+)h(\d+)v1h-\3z", path):
                drawn |= {(int(x) + i, int(y)) for i in range(int(n))}
            self.assertEqual(drawn, pixels)

    def test_png_sheet_is_kept_off_a_terminal(self):
        face = self.path("face.txt")
        with open(face, "w") as f:
            f.write(CLEAR_TEXT)
        code, shown, err = run_on_terminal("gallery", face, "--format", "png", stdin_file=face)
        self.assertEqual((code, shown), (2, b""))
        self.assertIn("not writing a PNG image to a terminal", err)


def options_in_help(command):
    """The long options that `pictopak COMMAND --help` lists."""
    code, out, _ = run(command, "--help")
    assert code == 0
    return set(re.findall(r"(?:^|[ ,])(--[a-z-]+)", out.decode(), re.M))


def bash_complete(*words):
    """What the bash completion offers after the words; the last one is being typed."""
    line = " ".join(["pictopak", *words])
    script = ('source "$1"; COMP_WORDS=(%s); COMP_CWORD=%d; COMP_LINE=%s; COMP_POINT=${#COMP_LINE}; '
              '_pictopak; printf "%%s\\n" "${COMPREPLY[@]}"'
              % (" ".join("'%s'" % w for w in ["pictopak", *words]), len(words), "'%s'" % line))
    done = subprocess.run(["bash", "-c", script, "bash", BASH_COMPLETION], capture_output=True,
                          timeout=60, cwd=os.path.dirname(BASH_COMPLETION))
    assert done.returncode == 0, done.stderr
    return set(done.stdout.decode().split())


def zsh_options(command):
    """The long options that the zsh completion offers for a command: its
    calls of _arguments, printed instead of run."""
    script = ('_arguments() { print -l -- "$@"; }; _files() {}; source "$1" >/dev/null; '
              'words=(%s); _pictopak_command' % command)
    done = subprocess.run(["zsh", "-c", script, "zsh", ZSH_COMPLETION], capture_output=True,
                          timeout=60)
    assert done.returncode == 0, done.stderr
    return set(re.findall(r"^(?:\([^)]*\))?(--[a-z-]+)\[", done.stdout.decode(), re.M))


class Documentation(ToolCase):
    def test_manual_names_every_option_and_limit(self):
        with open(MANUAL) as f:
            manual = f.read().replace("\\-", "-")
        for command in COMMANDS:
            self.assertIn("\n.B pictopak " + command, manual)
            for option in options_in_help(command):
                with self.subTest(command=command, option=option):
                    self.assertTrue(option in manual, option)
        for limit in ["1 MiB", "32 MiB", "64 megapixels", "1 to 64", "0 to 255"]:
            self.assertIn(limit, manual)

    def test_bash_completion_offers_what_the_tool_takes(self):
        code, out, _ = run("--help")
        listed = set(re.findall(r"^  ([a-z]+) ", out.decode().split("Subcommands:")[1], re.M))
        self.assertEqual(listed, set(COMMANDS))
        self.assertEqual(bash_complete(""), listed | {"--help", "--version"})
        self.assertEqual(bash_complete("ex"), {"export"})
        for command in COMMANDS:
            with self.subTest(command=command):
                self.assertEqual(bash_complete(command, "--"), options_in_help(command))
        self.assertEqual(bash_complete("export", "--format", ""), {"png", "pbm", "svg", "xbm"})
        self.assertEqual(bash_complete("show", "--from", "p"), {"packed"})
        self.assertEqual(bash_complete("show", "-q", "--color", ""), {"auto", "always", "never"})
        self.assertIn("pictopak.bash", bash_complete("decode", "pictopak."))

    def test_zsh_completion_offers_what_the_tool_takes(self):
        done = subprocess.run(["zsh", "-n", ZSH_COMPLETION], capture_output=True)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        for command in COMMANDS:
            with self.subTest(command=command):
                self.assertEqual(zsh_options(command), options_in_help(command))


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main()
