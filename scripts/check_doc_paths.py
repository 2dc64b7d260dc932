#!/usr/bin/env python3
"""Checks that every docs/ path the code cites exists.

Sources, tests, tools, benchmarks, fuzz targets, scripts and CMake files point their readers at
docs/<page> for the rules behind them; a page renamed or never written leaves them pointing at
nothing. Exit status 0 when every cited path exists, 1 with one line per citation that does not.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
FOLDERS = ["src", "tests", "tools", "bench", "fuzz", "scripts", "cmake"]
SUFFIXES = {".h", ".cpp", ".py", ".sh", ".cmake", ".txt"}
# A path ends at its last letter, digit, '_' or '/': a full stop or bracket after it is prose.
CITED = re.compile(r"\bdocs/[A-Za-z0-9_./-]*[A-Za-z0-9_/]")


def cited_paths():
    for folder in FOLDERS:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix not in SUFFIXES or not path.is_file():
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), 1):
                for cited in CITED.findall(line):
                    yield path.relative_to(ROOT), number, cited
    top = ROOT / "CMakeLists.txt"
    for number, line in enumerate(top.read_text(encoding="utf-8").splitlines(), 1):
        for cited in CITED.findall(line):
            yield top.relative_to(ROOT), number, cited


def main():
    faults = [f"{path}:{number}: cites {cited}, which does not exist"
              for path, number, cited in cited_paths() if not (ROOT / cited).exists()]
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
