"""python3 -m pictopak encode, decode and show."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

import pictopak

REPO = Path(__file__).resolve().parents[2]
SMILEY_FILE = REPO / "examples/smiley.txt"
SMILEY = SMILEY_FILE.read_text()
PACKAGE_DIR = str(Path(__file__).resolve().parents[1])


def run(*arguments, stdin=""):
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [PACKAGE_DIR, env.get("PYTHONPATH")]))
    return subprocess.run(
        [sys.executable, "-m", "pictopak", *arguments], input=stdin, env=env, capture_output=True, text=True
    )


def test_encode_decode_and_show(tmp_path):
    packed = pictopak.pack(SMILEY)
    encoded = run("encode", str(SMILEY_FILE))
    assert (encoded.returncode, encoded.stdout, encoded.stderr) == (0, packed, "")
    decoded = run("decode", stdin=packed)
    assert (decoded.returncode, decoded.stdout) == (0, SMILEY)
    drawing = str(pictopak.Face.from_text(SMILEY)) + "\n"
    assert run("show", str(SMILEY_FILE)).stdout == drawing
    assert run("show", stdin=packed).stdout == drawing
    assert run("show", "--from", "packed", stdin=packed).stdout == drawing
    assert run("show", "--ascii", stdin=packed).stdout == pictopak.Face.from_text(SMILEY).draw(ascii=True) + "\n"
    out = tmp_path / "out.packed"
    assert run("encode", str(SMILEY_FILE), "-o", str(out)).returncode == 0
    assert out.read_text() == packed


@pytest.mark.parametrize(
    "arguments, stdin, message",
    [
        (["encode"], "0x1234,", "standard input: too few hexadecimal digits"),
        (["decode"], "~" * 800, "standard input: packed text too long"),
        (["encode", "/nonexistent/face.txt"], "", "/nonexistent/face.txt: No such file"),
        (["encode"], "0" * (1 << 20) + "0", "standard input: more than 1 MiB"),
        (["encode"], "", "no face text in standard input"),
        (["decode"], " \n\t", "no packed text in standard input"),
        (["show"], "\n", "no face text or packed text in standard input"),
        (["show", "--from", "face"], "~~~", "no face text in standard input"),
    ],
    ids=["missing digits", "too long", "no file", "too much input", "empty face", "empty packed",
         "empty show", "no face digits"],
)
def test_bad_input_exits_1_with_one_line(arguments, stdin, message):
    result = run(*arguments, stdin=stdin)
    assert result.returncode == 1 and result.stdout == ""
    assert result.stderr.count("\n") == 1 and message in result.stderr


def test_excess_digits_warn_on_standard_error():
    result = run("encode", stdin=SMILEY + "0xF")
    assert result.returncode == 0 and result.stdout == pictopak.pack(SMILEY)
    assert result.stderr == "pictopak: standard input: warning: more than 576 hexadecimal digits; the first 576 were used\n"


def test_usage_errors_exit_2():
    assert run().returncode == 2
    assert run("bogus").returncode == 2
    assert run("show", "--from", "1").returncode == 2
    assert run("--help").returncode == 0


def test_the_readme_example_turns_a_photo_into_a_packed_face():
    example = REPO / "examples/python/photo_to_face.py"
    photo = REPO / "examples/face.png"
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [PACKAGE_DIR, env.get("PYTHONPATH")]))
    result = subprocess.run([sys.executable, str(example), str(photo)], env=env, capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    face = pictopak.Face.from_image(photo)
    assert face.count() > 300  # a face, not an empty picture
    assert result.stdout == f"{face}\n{face.packed}"
