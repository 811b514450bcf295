#!/usr/bin/env python3
"""CPU of versolune-play playing one file through the sound-server backend against ALSA, in one
run. ALSA plays into its null device (no card needed), which takes the sound as fast as it
comes; the sound server is a PulseAudio server started here on a private socket with a null
sink, paced in real time like a card, so the paced null backend is shown too: what a real-time
run of the player costs with no device at all. Prints the player's CPU seconds (user + system,
best of REPEAT), the wall time, the server's own CPU over the same run, and the ratios of the
player's CPU, server to ALSA and server to the paced null backend.

ALSA's null device takes the thirty seconds in a fraction of one, so its run pays for no wake-up
of a real-time output at all; the paced null backend is the fair match for the server. Every run
plays with ReplayGain off: the background loudness measure of the untagged file finishes in the
real-time runs and is cut short in the fast one, and would count against the real-time ones.

usage: bench/bench_output.py [BUILD_DIR]   (default: build)
"""
import os
import shutil
import subprocess
import tempfile
import time

from bench_mpeg import BUILD, DATA, REPEAT, cpu_of

SECONDS = 30
WAV = os.path.join(DATA, "thirty-seconds.wav")


def make_wav():
    if os.path.exists(WAV):
        return
    os.makedirs(DATA, exist_ok=True)
    subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", WAV, "synth", str(SECONDS),
                    "sine", "220-880", "sine", "330-660", "vol", "0.5"], check=True)


def server_cpu(pid):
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


def main():
    if not shutil.which("pulseaudio"):
        raise SystemExit("pulseaudio is not installed")
    make_wav()
    play = os.path.join(BUILD, "versolune-play")
    folder = tempfile.mkdtemp()
    server, address = start_server(folder)
    try:
        env = dict(os.environ, VERSOLUNE_HOME=folder, PULSE_SERVER=address)
        alsa = cpu_of([play, "--audio", "alsa:null", "-q", "--replaygain", "off", WAV], env=env)
        paced = cpu_of([play, "--audio", "null", "-q", "--replaygain", "off", WAV], env=env)
        before = server_cpu(server.pid)
        pulse = cpu_of([play, "--audio", "pulse", "-q", "--replaygain", "off", WAV], env=env)
        server_s = (server_cpu(server.pid) - before) / REPEAT
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(folder, ignore_errors=True)
    print(f"{SECONDS} s of 16-bit stereo 44.1 kHz WAV, player CPU seconds best of {REPEAT} runs")
    print(f"{'output':28} {'cpu s':>7} {'wall s':>7}")
    print(f"{'ALSA (null device)':28} {alsa[0]:7.3f} {alsa[1]:7.2f}")
    print(f"{'null, paced (no device)':28} {paced[0]:7.3f} {paced[1]:7.2f}")
    print(f"{'sound server (null sink)':28} {pulse[0]:7.3f} {pulse[1]:7.2f}")
    print(f"{'  the server, per run':28} {server_s:7.3f}")
    print(f"player CPU, server / ALSA: {pulse[0] / alsa[0]:.3f}; server / paced null: {pulse[0] / paced[0]:.3f}")


if __name__ == "__main__":
    main()
