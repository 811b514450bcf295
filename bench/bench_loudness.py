#!/usr/bin/env python3
"""CPU of playing untagged MP3 files in real time (the null device) with the background loudness
measure on and off, in one run: the measure takes the next files while one plays, on idle time.
Prints CPU seconds (user + system) of the whole program, wall seconds and the ratio.

usage: bench/bench_loudness.py [BUILD_DIR]   (default: build)
"""
import os
import shutil
import tempfile

import bench_mpeg
from bench_mpeg import BUILD, DATA, cpu_of

FILES = 4
SECONDS = 15


def main():
    files = []
    for i in range(FILES):
        path = os.path.join(DATA, "loudness-%d.mp3" % i)
        bench_mpeg.make_test_mp3(path, SECONDS)
        files.append(path)
    play = os.path.join(BUILD, "versolune-play")
    rows = []
    for name, mode in (("measure off", "off"), ("measure on", "track")):
        home = tempfile.mkdtemp()
        env = dict(os.environ, VERSOLUNE_HOME=home)
        cpu, wall, _ = cpu_of([play, "--audio", "null", "-q", "--replaygain", mode] + files, repeat=1, env=env)
        measured = os.path.exists(os.path.join(home, "cache", "loudness.sqlite"))
        shutil.rmtree(home)
        rows.append((name, cpu, wall, measured))
    base = rows[0][1]
    print("%d untagged MP3 files of %d s, played in real time" % (FILES, SECONDS))
    print("%-12s %8s %8s %7s" % ("", "cpu s", "wall s", "ratio"))
    for name, cpu, wall, measured in rows:
        print("%-12s %8.2f %8.1f %7.2f%s" % (name, cpu, wall, cpu / base, "" if measured or name.endswith("off") else " (nothing kept)"))


if __name__ == "__main__":
    main()
