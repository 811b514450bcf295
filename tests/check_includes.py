#!/usr/bin/env python3
"""Fails when an include of src/ points up the layer order.

The folders of src/ stand in one order, bottom to top (LAYERS, as in docs/ARCHITECTURE.md). A
file may include headers of its own folder and of the folders before it, never of a folder
after it; a folder that is not in the order fails too, so that a new folder gets its place. A
sub-folder belongs to its folder (engine/input is engine), except a qt/ folder, which is a layer
of its own. Only qt/ folders and app include Qt. The public plug-in header is below every layer,
and so is what the build generates (install_dirs.h, moc output).
Usage: check_includes.py SRC_DIR | --self-test
"""
import pathlib
import re
import shutil
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
LAYERS = ["platform", "engine", "settings", "ui", "lyrics", "lyricsd",
          "platform/qt", "settings/qt", "ui/qt", "lyrics/qt", "app"]
RANK = {layer: rank for rank, layer in enumerate(LAYERS)}
# Headers of no layer: the public plug-in interface, the tag readers' bounds (shared with the
# plug-ins) and what the build generates.
BELOW_EVERY_LAYER = {"versolune_plugin.h", "tag_limits.h", "platform/install_dirs.h"}
SOURCE_SUFFIXES = (".h", ".cpp", ".cc", ".hpp")


def layer_of(path):
    """The layer of a path below src/ ("ui/qt/main_window.h" -> "ui/qt")."""
    parts = path.split("/")
    if len(parts) > 2 and parts[1] == "qt":
        return parts[0] + "/qt"
    return parts[0]


def is_qt_layer(layer):
    return layer.endswith("/qt") or layer == "app"


def is_qt_header(name):
    return re.match(r"Q[A-Za-z]|qt", name) is not None


def problems(src):
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        rel = path.relative_to(src).as_posix()
        if "/" not in rel:
            continue  # nothing lives at the top of src/
        layer = layer_of(rel)
        if layer not in RANK:
            yield f"{rel}: the folder {layer} has no place in the layer order"
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            kind, name = match.groups()
            where = f"{rel}:{number}: {line.strip()}"
            if kind == "<":
                if is_qt_header(name) and not is_qt_layer(layer):
                    yield f"{where}: Qt in {layer}, which is not a qt/ folder"
                continue
            # A name without a folder is beside the file (moc output) or generated.
            if "/" not in name or name in BELOW_EVERY_LAYER:
                continue
            target = layer_of(name)
            if target not in RANK:
                yield f"{where}: {target} has no place in the layer order"
            elif RANK[target] > RANK[layer]:
                yield f"{where}: {layer} may not include {target}, which is above it"


# (file, include line, whether it breaks the order)
SELF_TEST_CASES = [
    ("platform/a.h", '#include "versolune_plugin.h"', False),
    ("engine/input/a.cpp", '#include "platform/install_dirs.h"', False),
    ("engine/input/a.cpp", '#include "engine/output/audio_output.h"', False),
    ("engine/input/a.cpp", '#include "settings/player_settings.h"', True),
    ("settings/a.cpp", '#include <QString>', True),
    ("lyricsd/a.cpp", '#include <QtCore/QString>', True),
    ("ui/a.h", '#  include "ui/qt/main_window.h"', True),
    ("ui/qt/a.cpp", '#include <QWidget>', False),
    ("ui/qt/a.cpp", '#include "a.moc"', False),
    ("platform/qt/a.cpp", '#include "ui/qt/skin_info.h"', True),
    ("app/a.cpp", '#include "lyrics/qt/lyrics_window.h"', False),
    ("lyrics/a.h", '// the window lives in lyrics/qt/lyrics_window.h', False),
    ("widgets/a.h", '#include "platform/text.h"', True),
    ("ui/a.h", '#include "widgets/a.h"', True),
]


def check_case(file, line, bad, src):
    path = src / file
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(line + "\n")
    found = list(problems(src))
    if bool(found) != bad:
        print(f"self-test: {file}: {line}: expected {'a' if bad else 'no'} problem, got {found}")
        return 1
    return 0


def planted_cases():
    """For every layer: a header of the next layer up (wrong) and of itself and the one below
    (right); for every core layer, Qt (wrong)."""
    for rank, layer in enumerate(LAYERS):
        file = f"{layer}/planted.cpp"
        yield file, f'#include "{layer}/own.h"', False
        if rank > 0:
            yield file, f'#include "{LAYERS[rank - 1]}/below.h"', False
        if rank + 1 < len(LAYERS):
            yield file, f'#include "{LAYERS[rank + 1]}/above.h"', True
        if not is_qt_layer(layer):
            yield file, "#include <QObject>", True


def plant_in_real_tree():
    """The real tree, copied, with one upward include planted into a real file of each layer:
    the check finds exactly that include, so every layer of the tree is covered."""
    real = pathlib.Path(__file__).resolve().parent.parent / "src"
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        copy = pathlib.Path(tmp) / "src"
        shutil.copytree(real, copy, ignore=lambda d, names: [
            n for n in names if not (pathlib.Path(d, n).is_dir() or n.endswith(SOURCE_SUFFIXES))])
        before = set(problems(copy))
        for rank, layer in enumerate(LAYERS[:-1]):
            folder = copy / layer
            files = sorted(p for p in folder.glob("*") if p.suffix in SOURCE_SUFFIXES)
            if not files:
                print(f"self-test: the layer {layer} has no files in {real}")
                failures += 1
                continue
            victim = files[0]
            above = LAYERS[rank + 1]
            text = victim.read_text(errors="replace")
            victim.write_text(f'#include "{above}/planted.h"\n' + text)
            found = set(problems(copy)) - before
            victim.write_text(text)
            if len(found) != 1 or "planted.h" not in next(iter(found)):
                print(f"self-test: an include of {above} planted in {victim.relative_to(copy)}: got {found}")
                failures += 1
    return failures


def self_test():
    failures = 0
    for file, line, bad in SELF_TEST_CASES + list(planted_cases()):
        with tempfile.TemporaryDirectory() as tmp:
            failures += check_case(file, line, bad, pathlib.Path(tmp))
    failures += plant_in_real_tree()
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    src = pathlib.Path(sys.argv[1])
    if not (src / "platform").is_dir():
        print(f"check_includes: no platform folder under {src}", file=sys.stderr)
        return 2
    found = list(problems(src))
    for problem in found:
        print(problem)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
