#!/usr/bin/env python3
"""The engine's layering, drawn from its includes and its object files.

    python3 tools/deps.py [--root DIR] [--objects BUILD_DIR] [--dot]

Reads every #include "..." of the engine's folders (not tests/ or tools/)
and prints the folder-level edges, with the files behind each. The folders
are layered

    base -> board -> movegen -> eval -> tree -> search -> shell

with book/ and tablebase/ beside movegen (each needs base, board and
movegen; book is used by search and shell, tablebase by tree, search and
shell). A folder may include its own files and the folders below it,
never one above. Prints every upward edge and every circle of includes
(between folders or between files) and exits with status 1 if there is one;
--dot writes the folder graph in Graphviz form instead.

With --objects, the same rule is checked on what the compiled modules of a
build tree (BUILD_DIR/CMakeFiles/vireo_objects.dir) call and read, through
nm: a call from a lower folder to a function defined in a higher one is a
fault unless the function is declared in tree/search_hooks.h, the one
interface that runs up (the search control's hooks).
"""

import os
import re
import subprocess
import sys

ORDER = ["base", "board", "movegen", "book", "tablebase", "eval", "tree", "search", "shell"]
# What each folder may include besides itself.
ALLOWED = {
    "base": set(),
    "board": {"base"},
    "movegen": {"base", "board"},
    "book": {"base", "board", "movegen"},
    "tablebase": {"base", "board", "movegen"},
    "eval": {"base", "board", "movegen"},
    "tree": {"base", "board", "movegen", "tablebase", "eval"},
    "search": {"base", "board", "movegen", "book", "tablebase", "eval", "tree"},
    "shell": {"base", "board", "movegen", "book", "tablebase", "eval", "tree", "search"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
HOOKS_HEADER = "tree/search_hooks.h"
DECLARATION = re.compile(r"^[a-z_][\w\s\*&:<>]*?\b(\w+)\s*\([^;{]*\)\s*;", re.MULTILINE)


def folder_files(top, suffixes):
    """folder/name of the files below top in the engine's folders."""
    files = []
    for folder in ORDER:
        path = os.path.join(top, folder)
        if os.path.isdir(path):
            files += [folder + "/" + name for name in sorted(os.listdir(path))
                      if name.endswith(suffixes)]
    return files


def engine_files(root):
    return folder_files(root, (".h", ".cpp"))


def resolve(root, including, target):
    """The file a quoted include names: beside the includer first, then from
    the top of the checkout, as the build's include path has it."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), target))
    if os.path.isfile(os.path.join(root, beside)):
        return beside
    if os.path.isfile(os.path.join(root, target)):
        return os.path.normpath(target)
    return None


def include_graph(root):
    graph = {}
    unresolved = []
    for name in engine_files(root):
        with open(os.path.join(root, name), encoding="utf-8") as source:
            text = source.read()
        targets = []
        for target in INCLUDE.findall(text):
            resolved = resolve(root, name, target)
            if resolved is None:
                unresolved.append((name, target))
            else:
                targets.append(resolved)
        graph[name] = targets
    return graph, unresolved


def folder_of(name):
    return name.split("/")[0]


def cycles(graph):
    """The strongly connected components of more than one node (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for succ in graph.get(node, ()):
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
            if len(component) > 1 or node in graph.get(node, ()):
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def upward(a, b):
    return a != b and (a not in ALLOWED or b not in ALLOWED[a])


def hook_names(root):
    """The functions the hooks header declares."""
    path = os.path.join(root, HOOKS_HEADER)
    if not os.path.isfile(path):
        return set()
    with open(path, encoding="utf-8") as header:
        text = re.sub(r"//[^\n]*", "", header.read())
    return set(DECLARATION.findall(text))


def symbols(path):
    """(defined, undefined) names of an object file, without signatures."""
    out = subprocess.run(["nm", "-C", path], capture_output=True, text=True, check=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        fields = line.split(None, 2) if line[:1] != " " else ["", *line.split(None, 1)]
        if len(fields) < 3:
            continue
        kind, name = fields[1], fields[2].split("(")[0].strip()
        if kind == "U":
            undefined.add(name)
        elif kind in "TDBR":
            defined.add(name)
    return defined, undefined


def link_faults(root, build):
    """Upward calls and reads between the compiled modules of a build."""
    objects = os.path.join(build, "CMakeFiles", "vireo_objects.dir")
    owner, needs = {}, {}
    for name in folder_files(objects, (".o", ".obj")):
        module = name.split(".")[0]
        # A tree keeps the objects of sources since moved away.
        if not os.path.isfile(os.path.join(root, module + ".cpp")):
            continue
        defined, undefined = symbols(os.path.join(objects, name))
        for symbol in defined:
            owner[symbol] = folder_of(module)
        needs[module] = undefined
    if not needs:
        return [f"no object files under {objects}"], []
    hooks = hook_names(root)
    faults, interface = [], []
    for module, undefined in sorted(needs.items()):
        for symbol in sorted(undefined):
            target = owner.get(symbol)
            if target is None or not upward(folder_of(module), target):
                continue
            line = f"{module} -> {target}: {symbol}"
            (interface if symbol in hooks else faults).append(line)
    return faults, interface


def main():
    args = sys.argv[1:]
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    if "--root" in args:
        root = args[args.index("--root") + 1]
    graph, unresolved = include_graph(root)
    edges = {}
    for name, targets in graph.items():
        for target in targets:
            a, b = folder_of(name), folder_of(target)
            if a != b:
                edges.setdefault((a, b), []).append(f"{name} -> {target}")

    if "--dot" in args:
        print("digraph layers {")
        for (a, b), why in sorted(edges.items()):
            print(f'    "{a}" -> "{b}" [label="{len(why)}"];')
        print("}")
        return 0

    faults = 0
    for (a, b), why in sorted(edges.items(), key=lambda e: (ORDER.index(e[0][0]), e[0][1])):
        up = upward(a, b)
        print(f"{a} -> {b}: {len(why)} include{'s' if len(why) != 1 else ''}"
              + ("   UPWARD" if up else ""))
        if up:
            faults += 1
            for line in why:
                print("    " + line)
    folder_graph = {}
    for a, b in edges:
        folder_graph.setdefault(a, []).append(b)
    for component in cycles(folder_graph):
        faults += 1
        print("circle between folders: " + " ".join(component))
    for component in cycles(graph):
        faults += 1
        print("circle between files: " + " ".join(component))
    for name, target in unresolved:
        faults += 1
        print(f'{name}: "{target}" names no file of the engine')
    if "--objects" in args:
        upward_calls, interface = link_faults(root, args[args.index("--objects") + 1])
        for line in interface:
            print(f"up through {HOOKS_HEADER}: {line}")
        for line in upward_calls:
            faults += 1
            print(f"upward call: {line}")
    print("layering holds" if faults == 0 else f"{faults} fault{'s' if faults != 1 else ''}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
