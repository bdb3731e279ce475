#!/usr/bin/env python3
"""Fails when a source folder includes one above it, or when the units of the
source folders include each other in a loop.

A unit is a header and its source file (grid/DrawGrid.h + grid/DrawGrid.cpp).
Only quoted includes count. Includes name their folder from the source root
("core/AgendaStore.h"); a bare name is a file beside the including one.

The folders' order: a folder may include its own files and those of the
folders BELOW lists for it, nothing else. tests/, bench/ and safety/ may
include anything and are not checked.
"""

import re
import sys
from pathlib import Path

# What each folder may include besides itself: the folders under it, all the
# way down. core has no Qt; bridge is its one crossing into Qt's strings;
# interchange (libical) stays without Qt; remote (Qt Network: calendars kept
# on a server) reads what it fetches through interchange.
BELOW = {
    "core": set(),
    "bridge": {"core"},
    "interchange": {"core"},
    "grid": {"core", "bridge"},
    "desktop": {"core", "bridge"},
    "remote": {"core", "bridge", "interchange"},
    "ui": {"core", "bridge", "interchange", "remote", "grid", "desktop"},
    "app": {"core", "bridge", "interchange", "remote", "grid", "desktop", "ui"},
}
FOLDERS = list(BELOW)
# Folders with C++ sources that may include any of the above.
UNCHECKED = {"tests", "bench", "safety"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def units(root):
    """Maps every header and source file to its unit name (folder/Stem)."""
    found = {}
    for folder in FOLDERS:
        for path in sorted((root / folder).glob("*")):
            if path.suffix in (".h", ".cpp"):
                found[path] = f"{folder}/{path.stem}"
    return found


def resolve(name, including, root, files):
    candidate = (including.parent / name) if "/" not in name else (root / name)
    return candidate if candidate in files else None


def graph(root):
    files = units(root)
    edges = {unit: set() for unit in files.values()}
    for path, unit in files.items():
        for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
            match = INCLUDE.match(line)
            if not match:
                continue
            target = resolve(match.group(1), path, root, files)
            if target is not None and files[target] != unit:
                edges[unit].add(files[target])
    return edges


def upward(edges):
    """Includes from a folder to one that is not below it."""
    found = []
    for unit in sorted(edges):
        folder = unit.split("/")[0]
        for target in sorted(edges[unit]):
            other = target.split("/")[0]
            if other != folder and other not in BELOW[folder]:
                found.append((unit, target))
    return found


def unplaced(root):
    """Top folders with C++ sources that have no place in the order."""
    found = []
    for path in sorted(root.iterdir()):
        name = path.name
        if not path.is_dir() or name.startswith((".", "build")) or name == "out":
            continue
        if name in BELOW or name in UNCHECKED:
            continue
        if any(p.suffix in (".h", ".cpp") for p in path.rglob("*")):
            found.append(name)
    return found


def cycles(edges):
    """Strongly connected components of more than one unit (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for succ in sorted(edges[node]):
            if succ not in index:
                visit(succ)
                low[node] = min(low[node], low[succ])
            elif succ in on_stack:
                low[node] = min(low[node], index[succ])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for node in sorted(edges):
        if node not in index:
            visit(node)
    return found


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    edges = graph(root)
    status = 0
    for folder in unplaced(root):
        print(f"folder {folder}/ has no place in the order: add it to BELOW in {sys.argv[0]}")
        status = 1
    for unit, target in upward(edges):
        print(f"include upward: {unit} includes {target}")
        status = 1
    for component in cycles(edges):
        print("include cycle: " + " <-> ".join(component))
        status = 1
    if status == 0:
        print("includes: folders in order, no cycle")
    return status


if __name__ == "__main__":
    sys.exit(main())
