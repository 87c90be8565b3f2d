"""Face as a value: pixels, rows, text, equality, hashing, drawing."""

from pathlib import Path

import pytest

import pictopak
from pictopak import Face

REPO = Path(__file__).resolve().parents[2]
SMILEY = (REPO / "examples/smiley.txt").read_text()


def test_pixel_coordinates_follow_the_face_text():
    # Column 0 is the high bit of a row's first digit, column 47 the low bit
    # of its last; row y is line y.
    lines = ["0x0000,0x0000,0x0000,\n"] * 48
    lines[0] = "0x8000,0x0000,0x0000,\n"
    lines[5] = "0x0000,0x0000,0x0001,\n"
    lines[47] = "0x0000,0x0100,0x0000,\n"
    face = Face.from_text("".join(lines))
    assert set(face) == {(0, 0), (47, 5), (23, 47)}
    assert face[0, 0] and face[47, 5] and face[23, 47]
    assert not face[1, 0] and not face[0, 1]
    assert face.rows[0] == 1 << 47 and face.rows[5] == 1 and face.rows[47] == 1 << 24
    assert face.text == "".join(lines)


def test_text_packed_and_back():
    face = Face.from_text(SMILEY)
    assert face.text == SMILEY
    assert face.packed == pictopak.pack(SMILEY)
    assert Face.from_packed(face.packed) == face
    assert Face(face.rows) == face
    assert len(face.rows) == 48


def test_iteration_gives_the_set_pixels_in_raster_order():
    face = Face.from_text(SMILEY)
    points = list(face)
    assert points == sorted(points, key=lambda p: (p[1], p[0]))
    assert len(points) == face.count() == sum(bin(r).count("1") for r in face.rows)
    assert Face.from_pixels(points) == face
    assert all(face[x, y] for x, y in points)
    assert (points[0] in face) and ((0, 0) not in face) and ("x" not in face)


def test_equality_and_hashing():
    a = Face.from_text(SMILEY)
    b = Face.from_packed(pictopak.pack(SMILEY))
    c = a.with_pixel(0, 0)
    assert a == b and hash(a) == hash(b)
    assert a != c and c != ~a
    assert len({a, b, c}) == 2
    assert {a: "smiley"}[b] == "smiley"
    assert a != SMILEY  # a face is not its text


def test_faces_do_not_change():
    face = Face()
    set_one = face.with_pixel(3, 4)
    assert not face[3, 4] and set_one[3, 4]
    assert set_one.with_pixel(3, 4, False) == face
    assert ~Face() == Face.from_text("F" * 576)
    assert ~~set_one == set_one
    with pytest.raises(AttributeError):
        face.rows = ()  # type: ignore[misc]


@pytest.mark.parametrize("point", [(48, 0), (0, 48), (-1, 0), (0, -1)])
def test_pixels_outside_raise_index_error(point):
    with pytest.raises(IndexError):
        Face()[point]
    with pytest.raises(IndexError):
        Face().with_pixel(*point)
    with pytest.raises(IndexError):
        Face.from_pixels([point])


@pytest.mark.parametrize("key", [0, (1,), (1, 2, 3), (1.0, 2), ("a", "b")])
def test_bad_indices_raise_type_error(key):
    with pytest.raises(TypeError):
        Face()[key]


@pytest.mark.parametrize(
    "rows",
    [[0] * 47, [0] * 49, [0] * 47 + [1 << 48], [0] * 47 + [-1], [0] * 47 + ["1"]],
    ids=["47 rows", "49 rows", "row too wide", "negative row", "not an integer"],
)
def test_bad_rows_raise_value_error(rows):
    with pytest.raises(ValueError):
        Face(rows)


def test_str_draws_two_rows_to_a_line():
    face = Face.from_pixels([(0, 0), (1, 1), (2, 0), (2, 1), (47, 47)])
    lines = str(face).split("\n")
    assert len(lines) == 24 and all(len(line) == 48 for line in lines)
    assert lines[0][:4] == "\u2580\u2584\u2588 "
    assert lines[23][47] == "\u2584"
    ascii_lines = face.draw(ascii=True).split("\n")
    assert ascii_lines[0][:4] == '",# ' and ascii_lines[23][47] == ","
    assert str(Face()).strip() == ""
    assert "5 of 2304" in repr(face)


def test_from_text_and_from_packed_raise_the_library_errors():
    with pytest.raises(pictopak.MissingDigitsError):
        Face.from_text("0x1234")
    with pytest.raises(pictopak.PackedTextTooLongError):
        Face.from_packed("~" * 1000)
