"""pack and unpack: golden texts, lenient reading, every error and warning,
and eight threads at once."""

import random
import threading
import warnings
from pathlib import Path

import pytest

import pictopak

REPO = Path(__file__).resolve().parents[2]
ALL_CLEAR = "0x0000,0x0000,0x0000,\n" * 48
ALL_SET = "0xFFFF,0xFFFF,0xFFFF,\n" * 48
ALL_SET_PACKED = (REPO / "tests/packaging/all-set.packed").read_text()
SMILEY = (REPO / "examples/smiley.txt").read_text()

GOLDEN = [
    ("all clear", ALL_CLEAR, " ,\\m{?h\\)X\n"),
    ("all set", ALL_SET, ALL_SET_PACKED),
]


@pytest.mark.parametrize("name, face, packed", GOLDEN, ids=[g[0] for g in GOLDEN])
def test_golden_texts_pack_and_unpack_byte_for_byte(name, face, packed):
    assert pictopak.pack(face) == packed
    assert pictopak.unpack(packed) == face
    assert pictopak.pack(face.encode()) == packed
    assert pictopak.unpack(packed.encode()) == face


def test_the_example_face_comes_back_canonical():
    packed = pictopak.pack(SMILEY)
    assert pictopak.unpack(packed) == SMILEY
    lines = packed.split("\n")
    assert packed.startswith(" ") and packed.endswith("\n")
    assert all(len(line) <= 79 for line in lines)


def lenient_forms(face):
    digits = face.replace("0x", "").replace(",", "").replace("\n", "")
    return {
        "bare digits": digits,
        "lower case": face.lower(),
        "C array": "{ " + face.replace("\n", " ") + " };",
        "NULs and non-ASCII between": "\0".join(digits[:100]) + "é\u2580" + digits[100:],
        "lone surrogate": digits[:50] + "\udc80" + digits[50:],
    }


@pytest.mark.parametrize("form", list(lenient_forms(SMILEY)))
def test_face_text_is_read_leniently(form):
    assert pictopak.pack(lenient_forms(SMILEY)[form]) == pictopak.pack(SMILEY)


def test_packed_text_skips_blanks_and_non_ascii():
    packed = pictopak.pack(SMILEY)
    mangled = packed.replace("\n", "\r\n\t") + "\0é"
    assert pictopak.unpack(mangled) == SMILEY


@pytest.mark.parametrize(
    "text",
    ["", "0x1234,", "A" * 575, ALL_SET[:-30], "no digits here, only words"],
    ids=["empty", "one group", "575 digits", "cut short", "words"],
)
def test_too_few_digits_raise_missing_digits(text):
    with pytest.raises(pictopak.MissingDigitsError, match="576") as caught:
        pictopak.pack(text)
    assert isinstance(caught.value, pictopak.Error)
    assert isinstance(caught.value, ValueError)
    assert caught.value.status == -1


@pytest.mark.parametrize("length", [710, 100_000])
def test_a_packed_text_too_long_raises_and_nothing_overflows(length):
    with pytest.raises(pictopak.PackedTextTooLongError, match="too long") as caught:
        pictopak.unpack("~" * length)
    assert isinstance(caught.value, pictopak.Error)
    assert caught.value.status == -2


def test_long_face_text_is_read_without_overflow():
    # Far more than the 625 bytes the C function needs, all of it skipped
    # but the 576 digits at the end.
    assert pictopak.pack("," * 200_000 + SMILEY) == pictopak.pack(SMILEY)


def test_excess_digits_warn_and_pack_the_first_576():
    with pytest.warns(pictopak.ExcessDigitsWarning, match="576") as caught:
        packed = pictopak.pack(SMILEY + "0xFFFF,")
    assert packed == pictopak.pack(SMILEY)
    assert caught[0].filename == __file__  # points at the caller
    with pytest.warns(pictopak.ExcessDigitsWarning) as caught:
        face = pictopak.Face.from_text(ALL_SET + "1")
    assert face == pictopak.Face.from_text(ALL_SET)
    assert caught[0].filename == __file__


def test_exactly_576_digits_do_not_warn():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        pictopak.pack(SMILEY + ", ;\n")


def test_other_types_are_refused():
    for value in (None, 42, ["0x0000"]):
        with pytest.raises(TypeError):
            pictopak.pack(value)
        with pytest.raises(TypeError):
            pictopak.unpack(value)


def random_face_text(rng):
    rows = [rng.getrandbits(48) & rng.getrandbits(48) for _ in range(48)]
    return pictopak.Face(rows).text


def test_eight_threads_at_once_each_get_their_own_results():
    rng = random.Random(20261221)
    jobs = [[random_face_text(rng) for _ in range(40)] for _ in range(8)]
    expected = [[(text, pictopak.pack(text)) for text in job] for job in jobs]
    failures = []
    start = threading.Barrier(8)

    def work(index):
        start.wait()
        for _ in range(5):
            for text, packed in expected[index]:
                got_packed = pictopak.pack(text)
                got_text = pictopak.unpack(got_packed)
                if got_packed != packed or got_text != text:
                    failures.append((index, text))
                    return

    threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []
