#!/usr/bin/env python3
"""CPU of the 24-bit path against the 16-bit one: the same three-minute signal as a 16-bit and as
a 24-bit FLAC (44.1 kHz stereo), played through versolune-play with effects off and with every
effect on, and `flac -d` of each file for the decoder's own share, in one run. Prints CPU seconds
(user + system, best of 3) and each 24-bit figure's ratio to its 16-bit twin.

usage: bench/bench_depth.py [BUILD_DIR]   (default: build)
"""
import os
import subprocess
import tempfile

from bench_equalizer import EVERY_EFFECT
from bench_mpeg import BUILD, DATA, REPEAT, SECONDS, cpu_of

RATE = 44100


def make_flac(bits):
    path = os.path.join(DATA, f"three-minutes-{bits}.flac")
    if os.path.exists(path):
        return path
    os.makedirs(DATA, exist_ok=True)
    wav = os.path.join(DATA, f"three-minutes-{bits}.wav")
    subprocess.run(["sox", "-q", "-n", "-r", str(RATE), "-c", "2", "-b", str(bits), wav, "synth", str(int(SECONDS)),
                    "sine", "220-880", "sine", "330-660", "pinknoise", "vol", "0.3"], check=True)
    subprocess.run(["flac", "-s", "-f", "-o", path, wav], check=True)
    os.remove(wav)
    return path


def main():
    files = {bits: make_flac(bits) for bits in (16, 24)}
    play = os.path.join(BUILD, "versolune-play")
    env = dict(os.environ, VERSOLUNE_PLUGIN_PATH=BUILD, VERSOLUNE_HOME=tempfile.mkdtemp())
    base = [play, "--audio", "null-fast", "-q"]
    runs = [
        ("versolune-play, effects off", lambda f: base + [f]),
        ("versolune-play, every effect on", lambda f: base + EVERY_EFFECT + [f]),
        ("flac -d (the decoder alone)", lambda f: ["flac", "-s", "-d", "-f", "-o", os.devnull, f]),
    ]
    print(f"{SECONDS:.0f} s stereo 44.1 kHz FLAC, CPU seconds best of {REPEAT} runs")
    print(f"{'run':34} {'16-bit':>8} {'24-bit':>8} {'24/16':>7}")
    for name, cmd in runs:
        t16 = cpu_of(cmd(files[16]), env=env)[0]
        t24 = cpu_of(cmd(files[24]), env=env)[0]
        print(f"{name:34} {t16:8.3f} {t24:8.3f} {t24 / max(t16, 1e-3):7.2f}")


if __name__ == "__main__":
    main()
