#!/usr/bin/env python3
"""The FFmpeg plug-in's decoding cost: versolune-play --audio null-fast against ffmpeg -f null on
the same generated 3-minute AAC (M4A), Opus and ALAC files (the MPEG benchmark's music), in one
run. Prints CPU seconds (user + system, best of 3), multiples of real time, the ratio to ffmpeg
(the plug-in should add only the hand-over to the player) and the player's peak memory.

usage: bench/bench_ffmpeg.py [BUILD_DIR]   (default: build)
"""
import os
import subprocess

import bench_mpeg
from bench_mpeg import BUILD, DATA, MP3, REPEAT, SECONDS, cpu_of

FILES = [
    ("AAC 160k (M4A)", "three-minutes-aac.m4a", ["-c:a", "aac", "-b:a", "160k"]),
    ("Opus 128k", "three-minutes.opus", ["-c:a", "libopus", "-b:a", "128k"]),
    ("ALAC (M4A)", "three-minutes-alac.m4a", ["-c:a", "alac"]),
]


def make_fixtures():
    bench_mpeg.make_fixture()
    for _label, name, codec in FILES:
        path = os.path.join(DATA, name)
        if not os.path.exists(path):
            subprocess.run(["ffmpeg", "-v", "quiet", "-y", "-i", MP3] + codec + [path], check=True)


def main():
    make_fixtures()
    play = os.path.join(BUILD, "versolune-play")
    # The plug-in beside the executable; the user's plug-in folder stays out of it.
    os.environ["VERSOLUNE_PLUGIN_PATH"] = BUILD
    print(f"3-minute files, best of {REPEAT} runs")
    print(f"{'file':16} {'decoder':34} {'cpu s':>7} {'x real time':>12} {'vs ffmpeg':>10} {'peak MiB':>9}")
    for label, name, _codec in FILES:
        path = os.path.join(DATA, name)
        ffmpeg = cpu_of(["ffmpeg", "-v", "quiet", "-nostdin", "-i", path, "-f", "null", "-"])
        player = cpu_of([play, "--audio", "null-fast", "-q", path])
        for decoder, (cpu, _wall, rss) in (("ffmpeg -f null", ffmpeg), ("versolune-play --audio null-fast", player)):
            print(f"{label:16} {decoder:34} {cpu:7.3f} {SECONDS / cpu:12.1f} {cpu / ffmpeg[0]:10.2f} {rss / 1024:9.1f}")


if __name__ == "__main__":
    main()
