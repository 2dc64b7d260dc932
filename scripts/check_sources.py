#!/usr/bin/env python3
"""Compiles every source file on its own, to syntax only, and fails if any does not compile.

The builds compile each target's sources in combined batches, where a source that forgets an
include still compiles while a neighbour earlier in its batch includes the header for it, until the
batches shift. Here each source is its own translation unit, so it must include every project
header it uses. (A name local to two sources of one target is caught by the sanitized tree, which
compiles each target as one batch.)

The sources are parsed with the precompiled headers of the builds, which hold only system headers
(cmake/PrecompiledHeaders.cmake): that spares the Qt and GoogleTest headers' parse of every source,
most of the time, but a forgotten include of one of those system headers goes unseen. With
--no-pch none is used and such a forgotten include fails too. The benchmarks and fuzz targets,
one source to a program, are compiled on their own by the builds and are left to them here (with
--no-pch, the fuzz targets are parsed too).

A program source (any the build compiles under src/ or tools/, whatever its name ends in) is parsed
the same way but made into its unoptimised intermediate code, kept in <build-folder>/ir
(scripts/compiled_calls.py), at little more cost than the parse: scripts/check_opens.py reads there
what each source calls.

Usage: scripts/check_sources.py [--no-pch] [build-folder [path ...]]
  build-folder  default build-check; configured here
  path          only the sources under these files or folders (by default every source)
JVR_JOBS limits how many sources are compiled at once (by default one per core).
"""
import json
import os
import shlex
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

sys.dont_write_bytecode = True  # no cache of the module below left in the checkout
import compiled_calls  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
FOLDERS = ("src", "tests", "tools", "bench", "fuzz")
PROGRAM_FOLDERS = ("src", "tools")  # the program's and its tools' sources, whose calls are judged


def configure(build, pch):
    """A tree of single-source compiles: no batches, no build run but its precompiled headers."""
    env = dict(os.environ)
    if shutil.which("clang++"):  # clang parses the Qt headers faster than GCC
        env.setdefault("CC", "clang")
        env.setdefault("CXX", "clang++")
    subprocess.run(
        ["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja", "-DJVR_UNITY=OFF",
         "-DJVR_PCH=" + ("ON" if pch else "OFF"), "-DJVR_WERROR=OFF", "-DJVR_DEBUG_INFO=OFF",
         "-DJVR_SANITIZE=OFF"],
        check=True, env=env, stdout=subprocess.DEVNULL)
    if pch:
        owners = [line.split(":")[0] for line in subprocess.run(
            ["ninja", "-C", str(build), "-t", "targets", "all"], check=True, capture_output=True,
            text=True).stdout.splitlines() if line.startswith("pch_") and ": phony" in line]
        subprocess.run(["cmake", "--build", str(build), "-j", str(len(os.sched_getaffinity(0)))] +
                       [arg for owner in owners for arg in ("--target", owner)],
                       check=True, env=env, stdout=subprocess.DEVNULL)


def syntax_only(command):
    """The compile command with its output dropped: parse and check, write nothing, warn nothing
    (warnings are the plain tree's to judge)."""
    args = shlex.split(command)
    if "-o" in args:
        at = args.index("-o")
        del args[at:at + 2]
    return [a for a in args if a != "-c"] + ["-fsyntax-only", "-w"]


def intermediate_code(command, output):
    """The compile command of a program source made to write its unoptimised intermediate code, with
    line tables, to output, where scripts/check_opens.py reads the calls it makes: parsed as it is
    parsed for syntax only, at little more cost."""
    args = syntax_only(command)
    return args[:-2] + compiled_calls.IR_ARGUMENTS[:-1] + [str(output)]


def commands(build, pch):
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
        if relative.parts[0] in FOLDERS and relative.parts[0] != "fuzz" and not (pch and relative.parts[0] == "bench"):
            found[relative] = (syntax_only(entry["command"]), entry["directory"], entry["command"])
    readers = next((v for k, v in found.items() if k.parts[:3] == ("src", "import", "readers")), None)
    if readers and not pch:
        args, folder, _ = readers
        for fuzz in sorted((ROOT / "fuzz").glob("*.cpp")):
            relative = fuzz.relative_to(ROOT)
            found[relative] = ([a for a in args if not a.endswith(".cpp")] + [str(fuzz)], folder, None)
    return {relative: (intermediate_code(command, compiled_calls.code_path(build, relative.as_posix()))
                       if relative.parts[0] in PROGRAM_FOLDERS else args, folder)
            for relative, (args, folder, command) in found.items()}


def check(item):
    relative, (args, folder) = item
    if "-emit-llvm" in args:
        Path(args[-1]).parent.mkdir(parents=True, exist_ok=True)
    result = subprocess.run(args, cwd=folder, capture_output=True, text=True)
    return relative, result.returncode, result.stderr


def main():
    arguments = sys.argv[1:]
    pch = "--no-pch" not in arguments
    arguments = [a for a in arguments if a != "--no-pch"]
    build = Path(arguments[0] if arguments else ROOT / "build-check")
    if not build.is_absolute():
        build = ROOT / build
    configure(build, pch)
    found = commands(build, pch)
    only = [Path(p) for p in arguments[1:]]
    if only:
        found = {k: v for k, v in found.items() if any(k == p or p in k.parents for p in only)}
    jobs = int(os.environ.get("JVR_JOBS") or len(os.sched_getaffinity(0)))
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
