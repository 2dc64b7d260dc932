#!/usr/bin/env python3
"""Compiles every source file on its own, to syntax only, and fails if any does not compile.

The builds compile each target's sources in combined batches, where a source that forgets an
include still compiles while a neighbour earlier in its batch includes the header for it, until the
batches shift. Here each source is its own translation unit, with no precompiled header, so it
must include everything it uses. (A name local to two sources of one target is caught by the
sanitized tree, which compiles each target as one batch.)

Usage: scripts/check_sources.py [build-folder [path ...]]
  build-folder  default build-check; configured here
  path          only the sources under these files or folders (by default every source)
"""
import json
import os
import shlex
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FOLDERS = ("src", "tests", "tools", "bench", "fuzz")


def configure(build):
    """A tree of single-source compiles: no batches, no precompiled headers, no build run."""
    env = dict(os.environ)
    if shutil.which("clang++"):  # clang parses the Qt headers faster than GCC
        env.setdefault("CC", "clang")
        env.setdefault("CXX", "clang++")
    subprocess.run(
        ["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja", "-DJVR_UNITY=OFF", "-DJVR_PCH=OFF",
         "-DJVR_WERROR=OFF", "-DJVR_DEBUG_INFO=OFF", "-DJVR_SANITIZE=OFF"],
        check=True, env=env, stdout=subprocess.DEVNULL)


def syntax_only(command):
    """The compile command with its output dropped: parse and check, write nothing, warn nothing
    (warnings are the plain tree's to judge)."""
    args = shlex.split(command)
    if "-o" in args:
        at = args.index("-o")
        del args[at:at + 2]
    return [a for a in args if a != "-c"] + ["-fsyntax-only", "-w"]


def commands(build):
    """One (source, arguments, folder) per project source in the tree's compile commands. The fuzz
    targets live only in the sanitized tree: each is compiled with its readers' flags."""
    entries = json.loads((build / "compile_commands.json").read_text())
    found = {}
    for entry in entries:
        source = Path(entry["file"]).resolve()
        try:
            relative = source.relative_to(ROOT)
        except ValueError:
            continue
        if relative.parts[0] in FOLDERS and relative.parts[0] != "fuzz":
            found[relative] = (syntax_only(entry["command"]), entry["directory"])
    readers = next((v for k, v in found.items() if k.parts[:3] == ("src", "import", "readers")), None)
    if readers:
        args, folder = readers
        for fuzz in sorted((ROOT / "fuzz").glob("*.cpp")):
            relative = fuzz.relative_to(ROOT)
            found[relative] = ([a for a in args if not a.endswith(".cpp")] + [str(fuzz)], folder)
    return found


def check(item):
    relative, (args, folder) = item
    result = subprocess.run(args, cwd=folder, capture_output=True, text=True)
    return relative, result.returncode, result.stderr


def main():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build-check")
    if not build.is_absolute():
        build = ROOT / build
    configure(build)
    found = commands(build)
    only = [Path(p) for p in sys.argv[2:]]
    if only:
        found = {k: v for k, v in found.items() if any(k == p or p in k.parents for p in only)}
    jobs = len(os.sched_getaffinity(0))
    failed = 0
    with ThreadPoolExecutor(jobs) as pool:
        for relative, code, errors in pool.map(check, sorted(found.items())):
            if code != 0:
                failed += 1
                print(f"{relative} does not compile on its own:")
                print("\n".join(errors.splitlines()[:20]))
    print(f"{len(found)} sources compiled on their own, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
