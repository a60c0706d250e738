#!/usr/bin/env python3
"""Fails when source units include each other through any chain.

A unit is a header and its source file (foo.h and foo.cpp are one unit), so
"a.cpp includes b.h and b.cpp includes a.h" is a cycle as well. Only
#include "..." lines are read; a name is looked up beside the including file,
then from the repository root, then in plugin-api/.

usage: check_include_cycles.py [--exclude FOLDER ...] FOLDER ...
(folders relative to the repository root)
"""

import argparse
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def unit_of(path):
    return os.path.splitext(os.path.relpath(path, ROOT))[0]


def sources(folders, excluded):
    for folder in folders:
        for directory, subfolders, files in os.walk(os.path.join(ROOT, folder)):
            subfolders[:] = sorted(d for d in subfolders
                                   if os.path.relpath(os.path.join(directory, d), ROOT) not in excluded)
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(directory, name)


def resolve(including, name):
    for base in (os.path.dirname(including), ROOT, os.path.join(ROOT, "plugin-api")):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            return candidate
    return None


def include_graph(files):
    scanned = set(files)
    graph = {}
    for path in files:
        unit = unit_of(path)
        graph.setdefault(unit, set())
        with open(path, encoding="utf-8", errors="replace") as source:
            text = source.read()
        for name in INCLUDE.findall(text):
            target = resolve(path, name)
            if target in scanned and unit_of(target) != unit:
                graph[unit].add(unit_of(target))
    return graph


def cycles(graph):
    """The strongly connected components of more than one unit (Tarjan, iterative)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            unit, successors = work[-1]
            advanced = False
            for successor in successors:
                if successor not in index:
                    index[successor] = low[successor] = counter
                    counter += 1
                    stack.append(successor)
                    on_stack.add(successor)
                    work.append((successor, iter(sorted(graph[successor]))))
                    advanced = True
                    break
                if successor in on_stack:
                    low[unit] = min(low[unit], index[successor])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[unit])
            if low[unit] == index[unit]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == unit:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def chain(graph, component):
    """One closed path through a component, for the message."""
    members = set(component)
    path = [component[0]]
    seen = {component[0]: 0}
    while True:
        successor = next(s for s in sorted(graph[path[-1]]) if s in members)
        if successor in seen:
            return path[seen[successor]:] + [successor]
        seen[successor] = len(path)
        path.append(successor)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exclude", action="append", default=[], help="a folder left out")
    parser.add_argument("folders", nargs="+")
    args = parser.parse_args()
    excluded = {os.path.normpath(folder) for folder in args.exclude}
    graph = include_graph(list(sources(args.folders, excluded)))
    found = cycles(graph)
    for component in found:
        print(f"include cycle among {', '.join(component)}: " + " -> ".join(chain(graph, component)),
              file=sys.stderr)
    if not found:
        print(f"no include cycle among {len(graph)} units")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
