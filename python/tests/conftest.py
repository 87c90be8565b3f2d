"""Tests of the module in python/, or of an installed one when
PICTOPAK_TEST_INSTALLED is set. The library comes from PICTOPAK_LIBRARY or
the dynamic loader, as for any user."""

import os
import sys
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
REPO = HERE.parent.parent
if not os.environ.get("PICTOPAK_TEST_INSTALLED"):
    sys.path.insert(0, str(HERE.parent))


@pytest.fixture(scope="session")
def repo() -> Path:
    return REPO
