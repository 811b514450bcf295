#!/usr/bin/env python3
"""Fails when a library of src/ calls code of a library it may not use.

Reads the undefined vl:: symbols of every static library (nm) and fails on one that the library
does not define itself and that only libraries above it or beside it in src/layers.txt define:
such a call links in the programs and runs, with no include to betray it. A symbol that no
library defines (a program's own) fails too.
Usage: check_symbols.py LAYERS NAME=FILE[,FILE...]... [--self-test UP_OBJECT DOWN_OBJECT]
  --self-test plants UP_OBJECT (a call into the string table of versolune_ui) and DOWN_OBJECT
  (a call into the platform's text codecs) into copies of the libraries and checks what is found.
"""
import functools
import pathlib
import re
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from layer_graph import read_graph, report  # noqa: E402

# Mangled names of the program's namespace: functions, data, vtables, type info, thunks, guards.
PROJECT_SYMBOL = re.compile(r"^_Z(?:T[VISTC]|GV|Thn?\d+_|Tvn?\d+_n?\d+_|Z)*N[rVKRO]*2vl")
UNDEFINED = {"U"}
NOT_DEFINED = {"U", "w", "v", "N"}


@functools.lru_cache(maxsize=None)
def file_symbols(file):
    """(defined, undefined) project symbols of an archive or object; undefined maps each name to
    the objects that need it."""
    defined, undefined = set(), {}
    output = subprocess.run(["nm", "-A", "-P", file], check=True, capture_output=True, text=True).stdout
    for line in output.splitlines():
        where, _, rest = line.rpartition(": ")
        fields = rest.split()
        if len(fields) < 2 or not PROJECT_SYMBOL.match(fields[0]):
            continue
        name, kind = fields[0], fields[1]
        if kind in UNDEFINED:
            undefined.setdefault(name, set()).add(where.rsplit("/", 1)[-1])
        elif kind not in NOT_DEFINED:
            defined.add(name)
    return defined, undefined


def read_symbols(files):
    defined, undefined = set(), {}
    for file in files:
        file_defined, file_undefined = file_symbols(file)
        defined |= file_defined
        for name, objects in file_undefined.items():
            undefined.setdefault(name, set()).update(objects)
    return defined, undefined


def demangle(names):
    if not names:
        return {}
    output = subprocess.run(["c++filt"], input="\n".join(names), check=True, capture_output=True, text=True).stdout
    return dict(zip(names, output.splitlines()))


def problems(graph, libraries):
    """libraries: name -> list of files (archives or objects)."""
    symbols = {name: read_symbols(files) for name, files in libraries.items()}
    found = []
    for name, (defined, undefined) in symbols.items():
        allowed = graph.allowed(name)
        for symbol, objects in sorted(undefined.items()):
            if symbol in defined:
                continue
            definers = [other for other, (other_defined, _) in symbols.items() if symbol in other_defined]
            if any(other in allowed for other in definers):
                continue
            found.append((name, symbol, sorted(objects), definers))
    names = demangle([symbol for _, symbol, _, _ in found])
    for name, symbol, objects, definers in found:
        where = f"{name}({', '.join(objects)})"
        if definers:
            yield f"{where} calls {names[symbol]}, which only {', '.join(definers)} defines: above it or beside it"
        else:
            yield f"{where} calls {names[symbol]}, which no library of src/layers.txt defines"


# (library planted into, object planted, whether it is wrong)
SELF_TEST_CASES = [
    ("versolune_engine", "up", True),  # the engine calling the string table
    ("versolune_lyricsd", "up", True),  # the service calling the playlist layer beside it
    ("versolune_platform", "up", True),
    ("versolune_ui", "up", False),  # the string table's own library
    ("versolune_lyrics", "up", False),  # above the playlist layer
    ("versolune_engine", "down", False),
    ("versolune_platform", "down", False),
]


def self_test(graph, libraries, planted):
    failures = 0
    before = set(problems(graph, libraries))
    for name, which, bad in SELF_TEST_CASES:
        if name not in libraries:
            print(f"self-test: {name} is not built")
            failures += 1
            continue
        with_plant = dict(libraries)
        with_plant[name] = libraries[name] + [planted[which]]
        found = set(problems(graph, with_plant)) - before
        caught = any(problem.startswith(f"{name}(") and "planted_call" in problem for problem in found)
        if caught != bad or (found and not caught):
            print(f"self-test: a call {which} planted in {name}: expected {'a' if bad else 'no'} problem, got {found}")
            failures += 1
    return failures


def main():
    args = sys.argv[1:]
    planted = None
    if "--self-test" in args:
        at = args.index("--self-test")
        planted = {"up": args[at + 1], "down": args[at + 2]}
        args = args[:at] + args[at + 3:]
    if len(args) < 2 or not all("=" in arg for arg in args[1:]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    graph = read_graph(args[0])
    libraries = {}
    for arg in args[1:]:
        name, files = arg.split("=", 1)
        if name not in graph.uses:
            print(f"check_symbols: {name} has no line in {args[0]}", file=sys.stderr)
            return 2
        libraries[name] = files.split(",")
    if planted:
        return 1 if self_test(graph, libraries, planted) else 0
    return report(problems(graph, libraries))


if __name__ == "__main__":
    sys.exit(main())
