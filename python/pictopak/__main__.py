"""python3 -m pictopak encode|decode|show [FILE] [-o FILE]: the tool's text
commands for quick use. FILE is read, or standard input when it is "-" or
missing; the result goes to standard output or to -o FILE."""

from __future__ import annotations

import argparse
import sys
import warnings
from typing import List, Optional

from . import Error, ExcessDigitsWarning, Face, pack, unpack

MAX_INPUT = 1 << 20  # as the tool: more than 1 MiB is no face


class _Refused(Error):
    """Input refused before the library saw it; the message names the file."""


def _read(name: str) -> str:
    if name == "-":
        data = sys.stdin.buffer.read(MAX_INPUT + 1)
        name = "standard input"
    else:
        with open(name, "rb") as file:
            data = file.read(MAX_INPUT + 1)
    if len(data) > MAX_INPUT:
        raise _Refused(f"{name}: more than 1 MiB of input")
    return data.decode("utf-8", "surrogateescape")


HEX_DIGITS = frozenset("0123456789abcdefABCDEF")
FACE_TEXT_MARKS = frozenset("xX,;{}")


def _is_packed_digit(c: str) -> bool:
    return "!" <= c <= "~"


def _looks_like_face_text(text: str) -> bool:
    """As the tool decides: text that packs (576 hexadecimal digits or more),
    or some hexadecimal digits and otherwise only x, commas, semicolons,
    braces and blanks, is face text; all else is packed text."""
    if sum(c in HEX_DIGITS for c in text) >= 576:
        return True
    return any(c in HEX_DIGITS for c in text) and all(
        not _is_packed_digit(c) or c in HEX_DIGITS or c in FACE_TEXT_MARKS for c in text
    )


def _require_digits(text: str, name: str, face_text: bool) -> None:
    """A text without a single digit is no face: refuse it rather than pack
    or draw whatever the empty number gives."""
    if face_text and not any(c in HEX_DIGITS for c in text):
        raise _Refused(f"no face text in {name}")
    if not face_text and not any(_is_packed_digit(c) for c in text):
        raise _Refused(f"no packed text in {name}")


def _run(command: str, text: str, name: str, source: str, ascii: bool) -> str:
    if command == "encode":
        _require_digits(text, name, face_text=True)
        return pack(text)
    if command == "decode":
        _require_digits(text, name, face_text=False)
        return unpack(text)
    if source == "auto" and not any(_is_packed_digit(c) for c in text):
        raise _Refused(f"no face text or packed text in {name}")
    is_face = _looks_like_face_text(text) if source == "auto" else source == "face"
    _require_digits(text, name, face_text=is_face)
    face = Face.from_text(text) if is_face else Face.from_packed(text)
    return face.draw(ascii=ascii) + "\n"


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(prog="python3 -m pictopak", description=__doc__.split("\n")[0])
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")
    for name, summary in (
        ("encode", "face text to packed text"),
        ("decode", "packed text to canonical face text"),
        ("show", "draw a face text or packed text in the terminal"),
    ):
        command = commands.add_parser(name, help=summary, description=summary)
        command.add_argument("file", nargs="?", default="-", help="input file (default: standard input)")
        command.add_argument("-o", "--output", metavar="FILE", help="output file (default: standard output)")
        if name == "show":
            command.add_argument("--ascii", action="store_true", help='draw with #, ", , and blanks')
            command.add_argument("--from", dest="source", choices=("face", "packed"), default="auto")
    options = parser.parse_args(argv)
    name = "standard input" if options.file == "-" else options.file
    try:
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always", ExcessDigitsWarning)
            text = _read(options.file)
            out = _run(options.command, text, name, getattr(options, "source", "auto"),
                       getattr(options, "ascii", False))
        for warning in caught:
            print(f"pictopak: {name}: warning: {warning.message}", file=sys.stderr)
        if options.output:
            with open(options.output, "w", encoding="utf-8") as file:
                file.write(out)
        else:
            sys.stdout.write(out)
    except Error as error:
        where = "" if isinstance(error, _Refused) else f"{name}: "
        print(f"pictopak: {where}{error}", file=sys.stderr)
        return 1
    except OSError as error:
        print(f"pictopak: {error.filename or name}: {error.strerror}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
