#!/usr/bin/env python3
"""CPU of the filter equalizer and of every effect on FLAC (through its plug-in) and Ogg Vorbis
files, against the effects off and against ffmpeg's own ten equalizer filters on the same file,
in one run. Prints CPU seconds (user + system, best of 3) and ratios.

Every run plays with ReplayGain off: the background loudness measure of these untagged files
gets further the longer a run lasts, so it would count against the slower runs.

usage: bench/bench_equalizer.py [BUILD_DIR]   (default: build)
"""
import os
import subprocess
import tempfile

import bench_mpeg
import bench_ogg
from bench_mpeg import BUILD, DATA, REPEAT, SECONDS, cpu_of

FLAC = os.path.join(DATA, "three-minutes.flac")  # the one bench_flac.sh makes
RATE = 44100

# Slider steps of every band (31 = 0 dB, 0 = +20 dB, 63 = -20 dB) and the preamp: none at 0 dB,
# so that every filter runs.
BANDS = [14, 20, 25, 38, 40, 36, 24, 18, 14, 12]
PREAMP = 36
EQ = "1,%d," % PREAMP + ",".join(map(str, BANDS))
OTHER_EFFECTS = ["--bass", "8", "--reverb", "1,100,20", "--echo", "1,150,30", "--surround", "1,40", "--chorus", "1,30"]
EVERY_EFFECT = ["--eq", EQ] + OTHER_EFFECTS


def step_db(step):
    return 0.0 if step == 31 else 20.0 - step * 40.0 / 63.0


def ffmpeg_equalizer():
    """The same ten bands as ffmpeg filters: a low shelf to rate/64, peaks in the middle of each
    band's subbands, a high shelf from subband 20, and the preamp as a volume."""
    subbands = [0, 1, 2, 3, 4, 5, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8] + [9] * 12
    filters = ["volume=%.2fdB" % step_db(PREAMP)]
    for band, step in enumerate(BANDS):
        first = subbands.index(band)
        last = len(subbands) - 1 - subbands[::-1].index(band)
        lo, hi = first * RATE / 64, (last + 1) * RATE / 64
        g = step_db(step)
        if band == 0:
            filters.append("lowshelf=f=%d:g=%.2f" % (hi, g))
        elif band == 9:
            filters.append("highshelf=f=%d:g=%.2f" % (lo, g))
        else:
            filters.append("equalizer=f=%d:t=h:w=%d:g=%.2f" % ((lo + hi) / 2, hi - lo, g))
    return ",".join(filters)


def make_flac():
    if os.path.exists(FLAC):
        return
    os.makedirs(DATA, exist_ok=True)
    wav = os.path.join(DATA, "three-minutes-eq.wav")
    subprocess.run(["sox", "-q", "-n", "-r", str(RATE), "-c", "2", "-b", "16", wav, "synth", str(int(SECONDS)),
                    "sine", "220-880", "sine", "330-660", "pinknoise", "vol", "0.3"], check=True)
    subprocess.run(["flac", "-s", "-f", "-o", FLAC, wav], check=True)
    os.remove(wav)


def main():
    make_flac()
    bench_ogg.make_fixture()
    play = os.path.join(BUILD, "versolune-play")
    home = tempfile.mkdtemp()
    # The plug-ins of this build and no others; settings of a fresh home.
    env = dict(os.environ, VERSOLUNE_PLUGIN_PATH=BUILD, VERSOLUNE_HOME=home)
    print(f"{SECONDS:.0f} s stereo 44.1 kHz files, CPU seconds best of {REPEAT} runs")
    print(f"{'file':5} {'run':46} {'cpu s':>7} {'ratio':>7}")
    for kind, path in (("FLAC", FLAC), ("Ogg", bench_ogg.OGG)):
        base_cmd = [play, "--audio", "null-fast", "-q", "--replaygain", "off"]
        off = cpu_of(base_cmd + [path], env=env)[0]
        eq = cpu_of(base_cmd + ["--eq", EQ, path], env=env)[0]
        others = cpu_of(base_cmd + OTHER_EFFECTS + [path], env=env)[0]
        every = cpu_of(base_cmd + EVERY_EFFECT + [path], env=env)[0]
        ff = cpu_of(["ffmpeg", "-v", "quiet", "-i", path, "-f", "null", "-"])[0]
        ff_eq = cpu_of(["ffmpeg", "-v", "quiet", "-i", path, "-af", ffmpeg_equalizer(), "-f", "null", "-"])[0]
        rows = [
            ("versolune-play, effects off", off, 1.0),
            ("versolune-play, equalizer on", eq, eq / off),
            ("versolune-play, every effect but the equalizer", others, others / off),
            ("versolune-play, every effect on", every, every / off),
            ("ffmpeg -f null", ff, ff / off),
            ("ffmpeg -af (ten equalizer bands) -f null", ff_eq, ff_eq / off),
        ]
        for name, cpu, ratio in rows:
            print(f"{kind:5} {name:46} {cpu:7.3f} {ratio:7.2f}")
        print(f"{kind:5} {'equalizer cost: versolune / ffmpeg':46} {'':7} {(eq - off) / max(ff_eq - ff, 1e-3):7.2f}")


if __name__ == "__main__":
    main()
