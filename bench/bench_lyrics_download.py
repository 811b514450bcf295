#!/usr/bin/env python3
"""versolune-play --download-lyrics over 1000 songs against the scripted LRCLIB-style service
(tools/lyrics_server.py) answering every request 20 ms late: the total time, the program's
peak resident memory, the most requests the service saw at once and how many it refused.

The songs are 1 s WAV files named "Artist N - Song N.wav"; of the service's records, 8 in 10
have synced lyrics, 1 in 10 plain lyrics only, and 1 song in 10 has no record (a miss: asked
by /api/get, then by /api/search). The service refuses with 429 (Retry-After: 1) a request
that finds 4 others in progress, so a client asking more than 4 at once is slowed, not hidden.

usage: bench/bench_lyrics_download.py [BUILD_DIR]   (default: build)
VERSOLUNE_BENCH_SONGS sets the number of songs (1000), VERSOLUNE_BENCH_LATENCY the service's
delay in ms (20), VERSOLUNE_BENCH_PLAY another versolune-play to measure (an older build).
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
SONGS = int(os.environ.get("VERSOLUNE_BENCH_SONGS", "1000"))
LATENCY = int(os.environ.get("VERSOLUNE_BENCH_LATENCY", "20"))
PLAY = os.environ.get("VERSOLUNE_BENCH_PLAY", os.path.join(BUILD, "versolune-play"))


def make_library(folder):
    music = os.path.join(folder, "music")
    os.makedirs(music)
    silence = struct.pack("<h", 0) * 8000
    records = []
    for i in range(SONGS):
        artist, title = "Artist %d" % i, "Song %d" % i
        with wave.open(os.path.join(music, "%s - %s.wav" % (artist, title)), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(8000)
            w.writeframes(silence)
        if i % 10 == 9:
            continue
        synced = "" if i % 10 == 8 else "[00:00.10]line of %s\n[00:00.50]more of %s\n" % (title, title)
        records.append({"id": i + 1, "trackName": title, "artistName": artist, "albumName": "",
                        "duration": 1, "instrumental": False,
                        "plainLyrics": "line of %s\nmore of %s" % (title, title), "syncedLyrics": synced})
    path = os.path.join(folder, "records.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(records, f)
    return music, path


def main():
    if not os.access(PLAY, os.X_OK):
        sys.exit("no program at %s: build first" % PLAY)
    folder = tempfile.mkdtemp(prefix="bench-lyrics-download-")
    server = None
    try:
        music, records = make_library(folder)
        server = subprocess.Popen([sys.executable, os.path.join(ROOT, "tools/lyrics_server.py"), "--quiet",
                                   "--records", records, "--latency", str(LATENCY), "--at-once", "4"],
                                  stdout=subprocess.PIPE, text=True)
        port = int(server.stdout.readline())
        home = os.path.join(folder, "home")
        os.makedirs(home)
        env = dict(os.environ, VERSOLUNE_HOME=home, VERSOLUNE_AUDIO="null")
        out_path = os.path.join(folder, "out.txt")
        with open(out_path, "w") as out, open(os.devnull, "w") as err:
            start = time.monotonic()
            child = subprocess.Popen([PLAY, "--download-lyrics", "--lyrics-provider",
                                      "lrclib=http://127.0.0.1:%d" % port, music],
                                     stdout=out, stderr=err, env=env)
            _, status, usage = os.wait4(child.pid, 0)
            seconds = time.monotonic() - start
        with urllib.request.urlopen("http://127.0.0.1:%d/stats" % port) as answer:
            stats = json.load(answer)
        lines = open(out_path).read().splitlines()
        found = sum(1 for l in lines if l.startswith("lyrics "))
        missed = sum(1 for l in lines if l.startswith("no-lyrics "))
        synced = 0
        for name in os.listdir(music):
            if name.endswith(".lrc"):
                with open(os.path.join(music, name), "rb") as f:
                    synced += "[00:00.10]".encode("utf-16-le") in f.read()
        print("songs: %d; found %d (%d synced), not found %d; exit status %d" %
              (SONGS, found, synced, missed, os.waitstatus_to_exitcode(status)))
        print("service: %d requests, at most %d at once, %d refused with 429" %
              (stats["requests"], stats["peak"], stats["refused"]))
        print("download-lyrics %d songs at %d ms latency: %.1f s, peak memory %.1f MB" %
              (SONGS, LATENCY, seconds, usage.ru_maxrss / 1024.0))
    finally:
        if server:
            server.kill()
            server.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
