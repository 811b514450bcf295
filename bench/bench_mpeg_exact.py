#!/usr/bin/env python3
"""MPEG files as they come from LAME: where seeks in a 3-minute VBR file really start (with and
without its Xing frame), the samples added where two files cut from one tone join, and the
time to open a 2-hour VBR file, for versolune-play against mpg123 and ffmpeg in one run.

Seek error: the decoder's output after a seek is lined up against the whole file decoded by
mpg123 --gapless; the error is where it lines up minus the asked sample (0 = exact).

usage: bench/bench_mpeg_exact.py [BUILD_DIR]   (default: build)
"""
import os
import statistics
import struct
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
DATA = os.path.join(BUILD, "bench-data", "exact")
PLAY = os.path.join(BUILD, "versolune-play")
RATE = 44100
SEEKS_MS = [20000, 95000, 170000]


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def wav_data(path):
    """(channels, the bytes of the data chunk) of a 16-bit WAV file."""
    with open(path, "rb") as f:
        data = f.read()
    at = 12
    channels = 2
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if kind == b"fmt ":
            channels = struct.unpack("<H", data[at + 10:at + 12])[0]
        if kind == b"data":
            return channels, data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    return channels, b""


def read_left(path, limit=None):
    """The left channel of a 16-bit WAV file as a list of ints."""
    channels, body = wav_data(path)
    frames = len(body) // (2 * channels)
    if limit is not None:
        frames = min(frames, limit)
    return list(struct.unpack("<%dh" % (frames * channels), body[:frames * 2 * channels]))[::channels]


def frames_of(path):
    channels, body = wav_data(path)
    return len(body) // (2 * channels)


def line_up(ref, got, expect, reach=4608, window=384):
    """The offset in ref where got's first samples fit best, searched around expect."""
    probe = got[1152:1152 + window]
    best, best_err = None, None
    for lag in range(max(0, expect - reach), expect + reach):
        seg = ref[lag + 1152:lag + 1152 + window]
        if len(seg) < window:
            break
        err = sum((a - b) * (a - b) for a, b in zip(seg, probe))
        if best_err is None or err < best_err:
            best, best_err = lag, err
    return best


def make_files():
    os.makedirs(DATA, exist_ok=True)
    src = os.path.join(DATA, "long.wav")
    vbr = os.path.join(DATA, "long-v2.mp3")
    if not os.path.exists(vbr):
        run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", src, "synth", "180", "pinknoise", "synth", "180",
             "sine", "amod", "0.3", "100", "synth", "180", "sine", "mix", "200-2000", "vol", "0.7"])
        run(["lame", "--quiet", "-V2", src, vbr])
        os.remove(src)
    untagged = os.path.join(DATA, "long-v2-untagged.mp3")
    with open(vbr, "rb") as f:
        data = f.read()
    first = frame_length(data[:4])
    with open(untagged, "wb") as f:
        f.write(data[first:])
    return vbr, untagged, data, first


def frame_length(h):
    bitrates = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0]
    rates = [44100, 48000, 32000]
    return 144000 * bitrates[h[2] >> 4] // rates[(h[2] >> 2) & 3] + ((h[2] >> 1) & 1)


def seek_errors(path):
    ref_wav = os.path.join(DATA, "ref.wav")
    run(["mpg123", "-q", "--gapless", "-w", ref_wav, path])
    ref = read_left(ref_wav)
    out = os.path.join(DATA, "seek.wav")
    errors = {"versolune-play": [], "mpg123 -k": [], "ffmpeg -ss": []}
    for ms in SEEKS_MS:
        target = RATE * ms // 1000
        run([PLAY, "-q", "--audio", "wav-fast:" + out, "--seek", str(ms), path])
        errors["versolune-play"].append(line_up(ref, read_left(out, 8192), target) - target)
        run(["mpg123", "-q", "--gapless", "-k", str(round(target / 1152)), "-n", "8", "-w", out, path])
        errors["mpg123 -k"].append(line_up(ref, read_left(out, 8192), target) - target)
        run(["ffmpeg", "-v", "error", "-y", "-ss", "%.3f" % (ms / 1000), "-i", path, "-t", "0.2", out])
        errors["ffmpeg -ss"].append(line_up(ref, read_left(out, 8192), target) - target)
    return errors


def gapless():
    tone = os.path.join(DATA, "tone.wav")
    run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "6", "sine", "440", "vol", "0.5"])
    parts = []
    for name, trim in (("a", ["0", "123457s"]), ("b", ["123457s"])):
        wav = os.path.join(DATA, name + ".wav")
        run(["sox", tone, wav, "trim"] + trim)
        mp3 = os.path.join(DATA, name + ".mp3")
        run(["lame", "--quiet", "-V2", wav, mp3])
        parts.append(mp3)
    source = frames_of(tone)
    out = os.path.join(DATA, "joined.wav")
    rows = []
    run([PLAY, "-q", "--audio", "wav-fast:" + out] + parts)
    rows.append(("versolune-play", frames_of(out) - source, click(out)))
    run([PLAY, "-q", "--always-open", "--audio", "wav-fast:" + out] + parts)
    rows.append(("versolune-play --always-open", frames_of(out) - source, click(out)))
    run(["mpg123", "-q", "--gapless", "-w", out] + parts)
    rows.append(("mpg123 --gapless", frames_of(out) - source, click(out)))
    return rows


def click(path):
    """The largest second difference within 64 samples of the join over the tone's own."""
    left = read_left(path)
    def most(a, b):
        return max(abs(left[i] - 2 * left[i - 1] + left[i - 2]) for i in range(a, b))
    return most(123457 - 64, 123457 + 64) / max(1, most(44100, 88200))


def open_times(data, first):
    """A 2-hour VBR file: the 3-minute one 40 times, its Xing frame counting all frames."""
    path = os.path.join(DATA, "two-hours.mp3")
    xing = data.find(b"Xing", 0, first)
    count = struct.unpack(">I", data[xing + 8:xing + 12])[0]
    head = bytearray(data[:first])
    head[xing + 8:xing + 12] = struct.pack(">I", count * 40)
    with open(path, "wb") as f:
        f.write(bytes(head))
        for _ in range(40):
            f.write(data[first:])
    rows = []
    for name, cmd in (("open (until Play can start)", [PLAY, "--info", path]),
                      ("open and walk every frame (--scan)", [PLAY, "--info", "--scan", path])):
        best = None
        for _ in range(3):
            subprocess.run(["cat", path], stdout=subprocess.DEVNULL)  # in the page cache for each
            t0 = time.monotonic()
            run(cmd)
            took = time.monotonic() - t0
            best = took if best is None else min(best, took)
        rows.append((name, best))
    return rows


def main():
    vbr, untagged, data, first = make_files()
    for label, path in (("VBR V2 with Xing frame", vbr), ("VBR V2 without Xing frame", untagged)):
        print(f"seek error in samples, {label} (seeks to {', '.join(str(s // 1000) for s in SEEKS_MS)} s):")
        for name, errs in seek_errors(path).items():
            print(f"  {name:24} median {statistics.median(errs):7.0f}  worst {max(errs, key=abs):7d}  all {errs}")
    print("samples added at the join of two files cut from one tone (click: join's second difference / tone's):")
    for name, added, ratio in gapless():
        print(f"  {name:30} {added:6d} samples  click {ratio:.2f}")
    print("2-hour VBR file (seconds, process start to exit):")
    for name, took in open_times(data, first):
        print(f"  {name:36} {took:.3f}")


if __name__ == "__main__":
    main()
