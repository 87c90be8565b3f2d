"""Faces to and from NumPy arrays."""

from pathlib import Path

import numpy
import pytest

from pictopak import Face

SMILEY = (Path(__file__).resolve().parents[2] / "examples/smiley.txt").read_text()


def test_numpy_arrays_are_indexed_y_then_x():
    face = Face.from_pixels([(5, 1), (47, 0)])
    array = face.to_array()
    assert array.shape == (48, 48) and array.dtype == bool
    assert array[1, 5] and array[0, 47] and array.sum() == 2
    assert numpy.array_equal(numpy.asarray(face), array)
    assert numpy.asarray(face, dtype=numpy.uint8).sum() == 2


def test_numpy_round_trip_and_any_non_zero_is_set():
    face = Face.from_text(SMILEY)
    assert Face.from_array(face.to_array()) == face
    levels = face.to_array().astype(numpy.float32) * 0.25
    assert Face.from_array(levels) == face
    assert Face.from_array(numpy.ones((48, 48), dtype=numpy.int64)) == ~Face()


@pytest.mark.parametrize("shape", [(48,), (47, 48), (48, 48, 3)])
def test_numpy_arrays_of_other_shapes_are_refused(shape):
    with pytest.raises(ValueError, match="48, 48"):
        Face.from_array(numpy.zeros(shape))
