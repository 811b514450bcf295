#!/usr/bin/env python3
"""Fails when a file of src/ includes a header of a library it may not use.

Which library may use which is src/layers.txt (a graph: a library may use those it names and
all they may use, never one above it or beside it). A source file belongs to the library or
program the build compiles it into (LAYER_FILES, written by CMake); a header goes with its .cpp,
or, without one, with the lowest library of its folder that may use all it includes. A
file that belongs to no library fails too, so that a new file gets its place. Only libraries
marked [qt] include Qt. The public plug-in header and what the build generates (install_dirs.h,
moc output) are below every library.
Usage: check_includes.py SRC_DIR [LAYER_FILES] [--self-test]
(LAYER_FILES defaults to layer_files.txt in $VERSOLUNE_BUILD_DIR, else in build/ beside SRC_DIR;
that build is configured again first, so that the list holds files added since.)
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from layer_graph import read_graph, report  # noqa: E402

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Headers of no library: the public plug-in interface, the tag readers' bounds (shared with the
# plug-ins) and what the build generates.
BELOW_EVERY_LIBRARY = {"versolune_plugin.h", "tag_limits.h", "platform/install_dirs.h"}
SOURCE_SUFFIXES = (".h", ".cpp", ".cc", ".hpp")


def is_qt_header(name):
    return re.match(r"Q[A-Za-z]|qt", name) is not None


class Libraries:
    """Which library each file below src/ belongs to."""

    def __init__(self, graph, layer_files_text, src):
        self.graph = graph
        self.src = src
        self.of_source = {}
        for line in layer_files_text.splitlines():
            if ":" not in line:
                continue
            name, files = line.split(":", 1)
            for file in files.split():
                self.of_source[file] = name
        self.of_header = {}

    def of(self, rel):
        if rel in self.of_source:
            return self.of_source[rel]
        if not rel.endswith((".h", ".hpp")):
            return None
        own = rel.rsplit(".", 1)[0] + ".cpp"
        if own in self.of_source:
            return self.of_source[own]
        if rel not in self.of_header:
            self.of_header[rel] = None  # an include cycle stops here
            self.of_header[rel] = self.header_library(rel)
        return self.of_header[rel]

    def header_library(self, header):
        """The lowest library of the header's folder that may use all the header includes (the
        folder's first library when none may)."""
        folder = header.rsplit("/", 1)[0]
        mine = [name for name in self.graph.order
                if any(lib == name and in_folder(source, folder) for source, lib in self.of_source.items())]
        path = self.src / header
        text = path.read_text(errors="replace") if path.is_file() else ""
        needs = {self.of(name) for _, name in includes(text) if "/" in name and name not in BELOW_EVERY_LIBRARY}
        needs.discard(None)
        fit = (name for name in mine if needs <= self.graph.allowed(name))
        return next(fit, mine[0] if mine else None)


def in_folder(source, folder):
    """Whether a source lies in the folder or a sub-folder of it other than a qt/ one."""
    if not source.startswith(folder + "/"):
        return False
    return "qt" not in source[len(folder) + 1:].split("/")[:-1]


def includes(text):
    """(line number, name) of every quoted include."""
    for number, line in enumerate(text.splitlines(), 1):
        match = INCLUDE.match(line)
        if match and match.group(1) == '"':
            yield number, match.group(2)


def file_problems(rel, text, libraries):
    """The wrong includes of one file (path below src/, its text)."""
    library = libraries.of(rel)
    if library is None:
        yield f"{rel}: belongs to no library of src/layers.txt (add it to a library's sources)"
        return
    allowed = libraries.graph.allowed(library)
    for number, line in enumerate(text.splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        kind, name = match.groups()
        where = f"{rel}:{number}: {line.strip()}"
        if kind == "<":
            if is_qt_header(name) and library not in libraries.graph.qt:
                yield f"{where}: Qt in {library}, which is not marked [qt]"
            continue
        # A name without a folder is beside the file (moc output) or generated.
        if "/" not in name or name in BELOW_EVERY_LIBRARY:
            continue
        target = libraries.of(name)
        if target is None:
            yield f"{where}: {name} belongs to no library of src/layers.txt"
        elif target not in allowed:
            yield f"{where}: {library} may not use {target}, which is above it or beside it"


def source_files(src):
    for path in sorted(src.rglob("*")):
        if path.suffix in SOURCE_SUFFIXES and path.is_file():
            rel = path.relative_to(src).as_posix()
            if "/" in rel:  # nothing lives at the top of src/
                yield rel, path


def problems(src, libraries):
    for rel, path in source_files(src):
        yield from file_problems(rel, path.read_text(errors="replace"), libraries)


# (library planted into, include line, whether it is wrong)
SELF_TEST_CASES = [
    ("versolune_lyricsd", '#include "ui/playlist.h"', True),  # the service, the playlist
    ("versolune_platform_qt", '#include "lyricsd/service.h"', True),  # shared widgets, the service
    ("versolune_engine_files", '#include "engine/input/mpeg_input.h"', True),  # tag readers, engine
    ("versolune_lyrics_text", '#include "lyrics/lyrics_lookup.h"', True),
    ("versolune-lyricsd", '#include "app/play_options.h"', True),
    ("versolune_engine", '#include "engine/input/tags.h"', False),
    ("versolune", '#include "lyrics/qt/lyrics_window.h"', False),
    ("versolune_engine", '#  include "platform/install_dirs.h"', False),
    ("versolune_ui", '#include "versolune_plugin.h"', False),
    ("versolune_ui_qt", '#include "main_window.moc"', False),
    ("versolune_ui", "// the window lives in ui/qt/main_window.h", False),
    ("versolune_settings", "#include <QString>", True),
    ("versolune_lyricsd", "#include <QtCore/QString>", True),
    ("versolune-play", "#include <QCoreApplication>", True),
    ("versolune_settings_qt", "#include <QWidget>", False),
]


def first_file(libraries, name, suffix):
    files = sorted(rel for rel in libraries.of_source if libraries.of_source[rel] == name)
    if suffix == ".h":
        files = sorted(rel.rsplit(".", 1)[0] + ".h" for rel in files)
    return files[0] if files else None


def planted_cases(libraries, src):
    """For every library and every other one: an include of the other's header planted in the
    library's first source, wrong exactly when the graph does not let it use the other."""
    graph = libraries.graph
    headers = {}
    for name in graph.order:
        header = next((h for h in sorted(rel for rel, _ in source_files(src)
                                         if rel.endswith(".h") and libraries.of(rel) == name)), None)
        if header:
            headers[name] = header
    for name in graph.order:
        for other, header in headers.items():
            yield name, f'#include "{header}"', other not in graph.allowed(name)


def self_test(src, libraries):
    failures = 0
    for name in libraries.graph.order:
        if first_file(libraries, name, ".cpp") is None:
            print(f"self-test: {name} has no sources in the build")
            failures += 1
    for name, line, bad in SELF_TEST_CASES + list(planted_cases(libraries, src)):
        victim = first_file(libraries, name, ".cpp")
        if victim is None:
            continue
        text = (src / victim).read_text(errors="replace")
        before = set(file_problems(victim, text, libraries))
        found = set(file_problems(victim, text + "\n" + line + "\n", libraries)) - before
        if bool(found) != bad or len(found) > 1:
            print(f"self-test: {line} in {victim}: expected {'a' if bad else 'no'} problem, got {found}")
            failures += 1
    # A file the build does not know, and the same include in a file it does.
    if not list(file_problems("widgets/a.cpp", "", libraries)):
        print("self-test: a file of no library passes")
        failures += 1
    return failures


def default_layer_files(src):
    """The list the build writes, in the build folder scripts/build uses."""
    build = os.environ.get("VERSOLUNE_BUILD_DIR") or str(src.resolve().parent / "build")
    return pathlib.Path(build) / "layer_files.txt"


def configure_again(src, layer_files):
    """The list is only as new as the last configure: configure the build again (under a
    second), so that files added since are in it rather than reported as belonging to no library."""
    build = layer_files.parent
    if (build / "CMakeCache.txt").is_file() and shutil.which("cmake"):
        subprocess.run(["cmake", "-S", str(src.resolve().parent), "-B", str(build)],
                       stdout=subprocess.DEVNULL, check=False)


def main():
    args = sys.argv[1:]
    test = "--self-test" in args
    args = [a for a in args if a != "--self-test"]
    if len(args) not in (1, 2):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    src = pathlib.Path(args[0])
    layer_files = pathlib.Path(args[1]) if len(args) == 2 else default_layer_files(src)
    if len(args) == 1:
        configure_again(src, layer_files)
    if not layer_files.is_file():
        print(f"check_includes.py: {layer_files} is missing: configure the build first (scripts/build)",
              file=sys.stderr)
        return 2
    graph = read_graph(src / "layers.txt")
    libraries = Libraries(graph, layer_files.read_text(), src)
    if test:
        return 1 if self_test(src, libraries) else 0
    return report(problems(src, libraries))


if __name__ == "__main__":
    sys.exit(main())
