"""The omnidir package's tests, run by ctest against the build tree (tests/CMakeLists.txt sets
PYTHONPATH and the paths below) or by the Debian package's autopkgtest against the installed
package. Environment:

    OMNIDIR_PACKAGE_DIR  the package directory the tests must import (unset: whichever is found)
    OMNIDIR_TABLE        omnidir-table to compare with (default: omnidir-table on PATH)
    OMNIDIR_PROBE        the dialog's reader on standard input, tests/support/free_form_probe
                         (unset: the from_text tests against the dialog are skipped)
    OMNIDIR_VECTORS      the test vectors (default: tests/vectors/estimate.vectors beside this)
    OMNIDIR_E2E_CASES    the dialog's end-to-end cases (default: tests/e2e/cases beside this)
"""
import os
import pathlib
import shutil

import pytest

HERE = pathlib.Path(__file__).resolve().parent

import omnidir  # noqa: E402


def pytest_report_header(config):
    return f"omnidir {omnidir.__version__} from {pathlib.Path(omnidir.__file__).parent}"


def pytest_sessionstart(session):
    wanted = os.environ.get("OMNIDIR_PACKAGE_DIR")
    if wanted:
        found = pathlib.Path(omnidir.__file__).resolve().parent
        if found != pathlib.Path(wanted).resolve():
            raise pytest.UsageError(f"imported omnidir from {found}, not {wanted}")


@pytest.fixture(scope="session")
def vectors_file():
    return pathlib.Path(os.environ.get("OMNIDIR_VECTORS", HERE.parent / "vectors" / "estimate.vectors"))


@pytest.fixture(scope="session")
def table_exe():
    exe = os.environ.get("OMNIDIR_TABLE") or shutil.which("omnidir-table")
    if not exe:
        pytest.skip("omnidir-table is neither built nor on PATH")
    return exe


@pytest.fixture(scope="session")
def probe_exe():
    exe = os.environ.get("OMNIDIR_PROBE")
    if not exe:
        pytest.skip("OMNIDIR_PROBE names no free_form_probe (built with the tests)")
    return exe


@pytest.fixture(scope="session")
def e2e_cases():
    return pathlib.Path(os.environ.get("OMNIDIR_E2E_CASES", HERE.parent / "e2e" / "cases"))
