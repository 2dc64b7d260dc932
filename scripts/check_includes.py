#!/usr/bin/env python3
"""Checks the include graph between the folders under src/.

Each folder sits on one layer (the order docs/architecture.md shows); a file may include from
its own folder and from folders on lower layers only. An include sideways or upward, or a cycle
between folders, fails the check. Exit status 0 when clean, 1 with one line per fault.
"""
import pathlib
import re
import sys

# Lowest first; folders on one line share a layer and do not include each other.
LAYERS = [
    ["vb"],
    ["dao"],
    ["veyshared"],
    ["veyaccounts", "veyanimals"],
    ["readers"],
    ["veylinks"],
    ["appcore"],
    ["accounts"],
    ["controls", "herd"],
    ["import", "analysis"],
    ["datasets"],
    ["workflow"],
    ["workspace"],
    ["app"],
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:import/readers)|[A-Za-z0-9_]+)/', re.MULTILINE)


def main() -> int:
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src")
    rank = {folder: level for level, folders in enumerate(LAYERS) for folder in folders}
    faults = []
    edges = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or len(path.relative_to(src).parts) < 2:
            continue
        parts = path.relative_to(src).parts
        # The format readers are a library of their own inside the import folder.
        folder = "readers" if parts[:2] == ("import", "readers") and len(parts) > 2 else parts[0]
        if folder not in rank:
            faults.append(f"{path.relative_to(src)}: folder '{folder}' has no layer")
            continue
        for target in sorted(set(INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")))):
            if not (src / target).is_dir():
                continue
            target = "readers" if target == "import/readers" else target
            if target == folder:
                continue
            edges.setdefault(folder, set()).add(target)
            if target not in rank:
                faults.append(f"{path.relative_to(src)}: includes '{target}', which has no layer")
            elif rank[target] >= rank[folder]:
                faults.append(f"{path.relative_to(src)}: includes '{target}' on a layer not below '{folder}'")

    # A cycle is already an upward include, but name it so the fault is plain to read.
    state = {}

    def visit(folder, trail):
        state[folder] = "open"
        for target in sorted(edges.get(folder, ())):
            if state.get(target) == "open":
                faults.append("cycle: " + " -> ".join(trail[trail.index(target):] + [target]))
            elif target not in state:
                visit(target, trail + [target])
        state[folder] = "done"

    for folder in sorted(edges):
        if folder not in state:
            visit(folder, [folder])

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
