#!/usr/bin/env python3
"""Fails when the units of the source folders include each other in a loop.

A unit is a header and its source file (grid/DrawGrid.h + grid/DrawGrid.cpp).
Only quoted includes count. Includes name their folder from the source root
("core/AgendaStore.h"); a bare name is a file beside the including one.
"""

import re
import sys
from pathlib import Path

FOLDERS = ["core", "bridge", "grid", "ui", "desktop", "interchange", "app"]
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
    found = cycles(graph(root))
    for component in found:
        print("include cycle: " + " <-> ".join(component))
    if not found:
        print("include cycles: none")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
