#!/usr/bin/env python3
"""CPU of the filter equalizer and of every effect on FLAC (through its plug-in) and Ogg Vorbis
files, against the effects off and against ffmpeg's own ten equalizer filters on the same file,
in one run. Prints CPU seconds (user + system, best of 3, or of VERSOLUNE_BENCH_REPEAT) and
ratios.

Every run plays with ReplayGain off: the background loudness measure of these untagged files
gets further the longer a run lasts, so it would count against the slower runs.

Further directories, each with a versolune-play and its plug-ins (a copy of an older build, say),
are measured in the same run, their runs taking turns with the build's so that a change in the
machine's load falls on all of them alike.

usage: bench/bench_equalizer.py [BUILD_DIR [OTHER_DIR...]]   (default: build)
"""
import os
import subprocess
import sys
import tempfile

import bench_mpeg
import bench_ogg
from bench_mpeg import BUILD, DATA, SECONDS, cpu_of

REPEAT = int(os.environ.get("VERSOLUNE_BENCH_REPEAT", "3"))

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


def taking_turns(runs):
    """runs: (command, environment) pairs; the best CPU seconds of each over REPEAT rounds, one
    run of each a round."""
    best = [None] * len(runs)
    for _ in range(REPEAT):
        for i, (cmd, env) in enumerate(runs):
            cpu = cpu_of(cmd, repeat=1, env=env)[0]
            best[i] = cpu if best[i] is None else min(best[i], cpu)
    return best


def main():
    make_flac()
    bench_ogg.make_fixture()
    dirs = [BUILD] + [os.path.abspath(d) for d in sys.argv[2:]]
    home = tempfile.mkdtemp()
    print(f"{SECONDS:.0f} s stereo 44.1 kHz files, CPU seconds best of {REPEAT} runs")
    print(f"{'file':5} {'run':46} {'cpu s':>7} {'ratio':>7}")
    effects = [("effects off", []), ("equalizer on", ["--eq", EQ]), ("every effect but the equalizer", OTHER_EFFECTS),
               ("every effect on", EVERY_EFFECT)]
    for kind, path in (("FLAC", FLAC), ("Ogg", bench_ogg.OGG)):
        runs = []
        for d in dirs:
            # The plug-ins of that build and no others; settings of a fresh home.
            env = dict(os.environ, VERSOLUNE_PLUGIN_PATH=d, VERSOLUNE_HOME=home)
            base_cmd = [os.path.join(d, "versolune-play"), "--audio", "null-fast", "-q", "--replaygain", "off"]
            runs += [(base_cmd + args + [path], env) for _, args in effects]
        cpus = taking_turns(runs)
        ff = cpu_of(["ffmpeg", "-v", "quiet", "-i", path, "-f", "null", "-"])[0]
        ff_eq = cpu_of(["ffmpeg", "-v", "quiet", "-i", path, "-af", ffmpeg_equalizer(), "-f", "null", "-"])[0]
        for n, d in enumerate(dirs):
            if len(dirs) > 1:
                print(f"{kind:5} {d}")
            off, eq = cpus[n * len(effects)], cpus[n * len(effects) + 1]
            for i, (name, _) in enumerate(effects):
                cpu = cpus[n * len(effects) + i]
                print(f"{kind:5} {'versolune-play, ' + name:46} {cpu:7.3f} {cpu / off:7.2f}")
            print(f"{kind:5} {'equalizer cost: versolune / ffmpeg':46} {'':7} {(eq - off) / max(ff_eq - ff, 1e-3):7.2f}")
        for name, cpu in (("ffmpeg -f null", ff), ("ffmpeg -af (ten equalizer bands) -f null", ff_eq)):
            print(f"{kind:5} {name:46} {cpu:7.3f} {cpu / cpus[0]:7.2f}")


if __name__ == "__main__":
    main()
