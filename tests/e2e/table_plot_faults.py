#!/usr/bin/env python3
"""The table tool's PNG and PDF plots when the drawing library is missing or memory runs short,
and what a run without such a plot loads.

Usage: table_plot_faults.py --table OMNIDIR_TABLE [--hide-library PRELOAD]

- With PRELOAD (a library that makes libcairo.so.2 look uninstalled) in LD_PRELOAD: a PNG or
  PDF plot is one report naming the package, status 1, the rows written, the old plot kept and
  no other file left; an SVG plot still works.
- With LD_DEBUG=libs: --version, a table and an SVG plot load no drawing library; a PNG does
  (so the check can see one).
- Under `ulimit -v` from 4 MB to 32 MB in steps of 100 KB: every run ends with status 0 and a
  PNG, or status 1 with its report, the old plot kept and no temporary file left; never by a
  signal. Left out for a sanitizer build and under an emulator, whose address space no such
  limit fits.
Exit status 0 when every check passed, 1 otherwise.
"""

import argparse
import os
import subprocess
import sys
import tempfile

failures = []
OLD = b"KEEP\n"
# Subtle: the font library, short of memory, writes a font cache that lists no fonts, and run as
# root it writes the system's (/var/cache/fontconfig): every later plot on the machine would then
# draw without fonts. The runs here read and write a cache of their own.
FONT_CONFIG = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
  <cachedir>%s</cachedir>
</fontconfig>
"""
fonts_env = {}
SWEEP = ["-b", "5:180:5", "-t", "10,30,60,90"]


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what)


def run(table, args, env=None, limit_kb=None):
    """A run in a fresh directory holding an old p.png and p.pdf: (status, stdout, stderr,
    the directory's files with their bytes)."""
    with tempfile.TemporaryDirectory() as work:
        for name in ("p.png", "p.pdf"):
            with open(os.path.join(work, name), "wb") as f:
                f.write(OLD)
        command = [table] + args
        if limit_kb is not None:
            command = ["bash", "-c", 'ulimit -v %d; exec "$@"' % limit_kb, "bash"] + command
        full_env = {"PATH": os.environ["PATH"], "LANG": "C", "HOME": work}
        full_env.update(fonts_env)
        full_env.update(env or {})
        p = subprocess.run(command, cwd=work, env=full_env, capture_output=True, timeout=60)
        files = {}
        for name in sorted(os.listdir(work)):
            with open(os.path.join(work, name), "rb") as f:
                files[name] = f.read()
        return p.returncode, p.stdout, p.stderr, files


def hidden_library(table, preload):
    env = {"LD_PRELOAD": preload}
    for kind in ("png", "pdf"):
        status, out, err, files = run(table, ["30", "90", "--plot", "p." + kind], env)
        want = ("omnidir-table: cannot draw p.%s: cannot load the drawing library libcairo.so.2 "
                "(package libcairo2): libcairo.so.2: cannot open shared object file: No such "
                "file or directory\n" % kind).encode()
        check(status == 1, "no library, %s: status %d" % (kind, status))
        check(err == want, "no library, %s: standard error %r" % (kind, err))
        check(out == b"beamwidth_deg,theta_deg,directivity_db\n30.00,90.00,5.64\n",
              "no library, %s: the rows %r" % (kind, out))
        check(files == {"p.png": OLD, "p.pdf": OLD}, "no library, %s: files %r" % (kind, list(files)))
    status, _, err, files = run(table, ["30", "90", "--plot", "p.svg"], env)
    check(status == 0 and err == b"" and files.get("p.svg", b"").startswith(b"<?xml"),
          "no library, svg: status %d, %r" % (status, err))


def loaded(table, args):
    _, _, err, _ = run(table, args, {"LD_DEBUG": "libs"})
    return err


def libraries_loaded(table):
    for args in (["--version"], ["30", "90"], ["30", "90", "--plot", "p.svg"]):
        err = loaded(table, args)
        check(b"libstdc++" in err, "LD_DEBUG shows nothing for %r" % args)
        for library in (b"libcairo", b"libfontconfig", b"libpixman", b"libpng"):
            check(library not in err, "%r loads %r" % (args, library))
    check(b"libcairo.so.2" in loaded(table, ["30", "90", "--plot", "p.png"]),
          "a PNG plot shows no libcairo.so.2 in LD_DEBUG")


def memory_limits(table):
    outcomes = {}
    for limit in range(4000, 32001, 100):
        status, _, err, files = run(table, SWEEP + ["--plot", "p.png"], limit_kb=limit)
        outcomes[status] = outcomes.get(status, 0) + 1
        what = "ulimit -v %d: status %d" % (limit, status)
        if status == 0:
            check(files.get("p.png", b"")[:8] == b"\x89PNG\r\n\x1a\n", what + ": no PNG")
        elif status == 1:
            check(files.get("p.png") == OLD, what + ": the old plot replaced")
            check(err.endswith(b"\n") and err.splitlines()[-1].startswith(b"omnidir-table: "),
                  what + ": no report at the end, %r" % err[-200:])
        elif status == 127:  # the loader itself could not map the program's libraries
            pass
        else:
            check(False, what + ": ended by signal %d, %r" % (-status if status < 0 else status,
                                                            err[-200:]))
        check(sorted(files) == ["p.pdf", "p.png"], what + ": files left %r" % sorted(files))
    print("memory limits: %r" % sorted(outcomes.items()))
    check(outcomes.get(0, 0) > 0 and outcomes.get(1, 0) > 0,
          "the limits should show both ends, %r" % outcomes)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--table", required=True)
    parser.add_argument("--hide-library")
    args = parser.parse_args()
    table = os.path.abspath(args.table)
    ldd = subprocess.run(["ldd", table], capture_output=True).stdout
    sanitized = b"libasan" in ldd or b"libtsan" in ldd
    emulated = bool(os.environ.get("OMNIDIR_EMULATOR"))
    fonts = tempfile.TemporaryDirectory()
    with open(os.path.join(fonts.name, "fonts.conf"), "w") as f:
        f.write(FONT_CONFIG % os.path.join(fonts.name, "cache"))
    fonts_env["FONTCONFIG_FILE"] = os.path.join(fonts.name, "fonts.conf")
    if args.hide_library and not sanitized and not emulated:
        hidden_library(table, os.path.abspath(args.hide_library))
    else:
        print("skipped: the drawing library hidden (a sanitizer build or an emulator)")
    if not emulated:
        libraries_loaded(table)
    if not sanitized and not emulated:
        memory_limits(table)
    else:
        print("skipped: the memory limits (a sanitizer build or an emulator)")
    print("%d checks failed" % len(failures) if failures else "plot faults reported, nothing left")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
