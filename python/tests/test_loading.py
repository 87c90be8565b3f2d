"""Finding the library: PICTOPAK_LIBRARY, the dynamic loader, and the
error when neither gives it."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

PACKAGE_DIR = str(Path(__file__).resolve().parents[1])


def run_import(**environment):
    env = {key: value for key, value in os.environ.items() if key not in ("PICTOPAK_LIBRARY", "LD_LIBRARY_PATH")}
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [PACKAGE_DIR, env.get("PYTHONPATH")]))
    env.update(environment)
    return subprocess.run(
        [sys.executable, "-c", "import pictopak; print(pictopak.pack('F' * 576), end='')"],
        env=env,
        capture_output=True,
        text=True,
    )


def library_path():
    import pictopak._library

    return pictopak._library._library._name


def test_a_missing_library_named_in_the_environment_is_a_clear_import_error(tmp_path):
    result = run_import(PICTOPAK_LIBRARY=str(tmp_path / "nowhere.so"))
    assert result.returncode == 1
    last = result.stderr.strip().splitlines()[-1]
    assert last.startswith("ImportError: cannot load the pictopak library")
    assert "PICTOPAK_LIBRARY=" in last and "nowhere.so" in last and "libpictopak.so.1" in last


def test_a_library_that_is_not_pictopak_is_refused():
    result = run_import(PICTOPAK_LIBRARY="libm.so.6")
    assert "ImportError: PICTOPAK_LIBRARY=libm.so.6 is not the pictopak library" in result.stderr


def test_without_the_library_the_error_names_both_ways(tmp_path):
    if run_import().returncode == 0:
        pytest.skip("libpictopak.so.1 is installed where the dynamic loader finds it")
    result = run_import(LD_LIBRARY_PATH=str(tmp_path))
    last = result.stderr.strip().splitlines()[-1]
    assert last.startswith("ImportError: cannot load the pictopak library")
    assert "libpictopak.so.1" in last and "PICTOPAK_LIBRARY" in last


def test_the_library_is_found_by_the_loader_or_by_its_path():
    path = Path(library_path())
    packed_all_set = run_import(PICTOPAK_LIBRARY=str(path))
    assert packed_all_set.returncode == 0, packed_all_set.stderr
    assert packed_all_set.stdout.startswith(" ")
    by_loader = run_import(LD_LIBRARY_PATH=str(path.resolve().parent))
    assert by_loader.returncode == 0, by_loader.stderr
    assert by_loader.stdout == packed_all_set.stdout
