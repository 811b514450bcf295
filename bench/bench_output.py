#!/usr/bin/env python3
"""CPU of versolune-play playing one file through the sound-server backend against ALSA, both into
the same real-time sink, in one run. A PulseAudio server is started here on a private socket with
a null sink, which takes the sound at the pace of a card. The sound-server backend plays to it
through libpulse; ALSA plays to the very same server through ALSA's `pulse` plug-in
(`--audio alsa:pulse`), which is how ALSA reaches the sound on a desktop that runs one.

Why not ALSA's `null` device: it takes thirty seconds of sound in a fraction of one, so a run
through it pays for none of the wake-ups that every real-time output has, and it is not a peer
of anything that plays in real time. The paced `null` backend (no device, no server, a clock) is
shown as the floor: what a real-time run of the player costs with no output at all.

The backends take turns, RUNS rounds of each, so that load from elsewhere falls on all of them
alike. Prints per backend the median of the player's CPU seconds (user + system), the median of
the server's own CPU over the same runs and the wall time, then the ratios of the medians: the
player's CPU and the player's plus the server's, sound-server backend to ALSA, and the player's CPU
of the sound-server backend to the floor.

Every run plays with ReplayGain off: the background loudness measure of the untagged file would
count against the player and hides what the output itself costs.

usage: bench/bench_output.py [BUILD_DIR] [RUNS]   (default: build 5)
"""
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench_mpeg import BUILD, DATA, cpu_of

SECONDS = 30
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
WAV = os.path.join(DATA, "thirty-seconds.wav")
# (label, --audio), in the order of each round.
OUTPUTS = [("sound server (libpulse)", "pulse"), ("ALSA (pulse plug-in)", "alsa:pulse"), ("null, paced (floor)", "null")]


def make_wav():
    if os.path.exists(WAV):
        return
    os.makedirs(DATA, exist_ok=True)
    subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", WAV, "synth", str(SECONDS),
                    "sine", "220-880", "sine", "330-660", "vol", "0.5"], check=True)


def process_cpu(pid):
    """User + system seconds the process has used."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def start_server(folder):
    os.makedirs(os.path.join(folder, "home"), exist_ok=True)
    env = dict(os.environ, HOME=os.path.join(folder, "home"), XDG_RUNTIME_DIR=folder)
    socket = os.path.join(folder, "native")
    server = subprocess.Popen(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                               "--realtime=no", "--high-priority=no", "--log-level=error",
                               "-L", "module-null-sink sink_name=out rate=44100 format=s16le channels=2",
                               "-L", f"module-native-protocol-unix auth-anonymous=1 socket={socket}"],
                              env=env, stderr=subprocess.DEVNULL)
    address = "unix:" + socket
    for _ in range(200):
        if subprocess.run(["pactl", "info"], env=dict(os.environ, PULSE_SERVER=address),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
            return server, address
        time.sleep(0.05)
    server.kill()
    raise SystemExit("pulseaudio did not answer")


def alsa_has_pulse_plugin():
    """ALSA's pulse plug-in (libasound2-plugins) is installed."""
    return bool(glob.glob("/usr/lib/*/alsa-lib/libasound_module_pcm_pulse.so"))


def main():
    if not shutil.which("pulseaudio"):
        raise SystemExit("pulseaudio is not installed")
    if not alsa_has_pulse_plugin():
        raise SystemExit("ALSA's pulse plug-in is not installed (libasound2-plugins, scripts/deps test)")
    make_wav()
    play = os.path.join(BUILD, "versolune-play")
    folder = tempfile.mkdtemp()
    server, address = start_server(folder)
    player = {audio: [] for _, audio in OUTPUTS}
    served = {audio: [] for _, audio in OUTPUTS}
    wall = {audio: [] for _, audio in OUTPUTS}
    try:
        env = dict(os.environ, VERSOLUNE_HOME=folder, PULSE_SERVER=address)
        for _ in range(RUNS):
            for _, audio in OUTPUTS:
                before = process_cpu(server.pid)
                cpu, seconds, _ = cpu_of([play, "--audio", audio, "-q", "--replaygain", "off", WAV], repeat=1, env=env)
                served[audio].append(process_cpu(server.pid) - before)
                player[audio].append(cpu)
                wall[audio].append(seconds)
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(folder, ignore_errors=True)
    median = {audio: (statistics.median(player[audio]), statistics.median(served[audio]),
                      statistics.median(wall[audio])) for _, audio in OUTPUTS}
    print(f"{SECONDS} s of 16-bit stereo 44.1 kHz WAV into one PulseAudio null sink, medians of {RUNS} runs")
    print(f"{'output':26} {'player cpu s':>12} {'server cpu s':>12} {'wall s':>7}   player cpu s, every run")
    for label, audio in OUTPUTS:
        p, s, w = median[audio]
        runs = " ".join(f"{c:.3f}" for c in player[audio])
        print(f"{label:26} {p:12.3f} {s:12.3f} {w:7.2f}   {runs}")
    pulse, alsa, floor = median["pulse"], median["alsa:pulse"], median["null"]
    print(f"sound server / ALSA: player {pulse[0] / alsa[0]:.3f}, player + server "
          f"{(pulse[0] + pulse[1]) / (alsa[0] + alsa[1]):.3f}; sound server / paced null: player "
          f"{pulse[0] / floor[0]:.3f}")


if __name__ == "__main__":
    main()
