#!/usr/bin/env python3
"""versolune-play --sync-lyrics driven from a pipe (one command a line) or, with --keys, by keys
on a pseudo-terminal: stamps taken with known pauses between them land within 30 ms of the
pauses, undo takes one back, two taps that arrive together stamp two lines, and save writes the
.lrc beside the song with the printed times."""
import os
import pty
import re
import subprocess
import sys
import tempfile
import threading
import time
import wave

build = sys.argv[1]
by_keys = "--keys" in sys.argv[2:]
KEYS = {"stamp": b" ", "undo": b"\x7f", "save": b"q"}
# Pause before each write and the commands it sends at once.
STEPS = [(0.6, ["stamp"]), (0.7, ["stamp"]), (0.2, ["undo"]), (0.4, ["stamp"]), (0.5, ["stamp", "stamp"])]
LINES = ["Frère Jacques", "Dormez-vous?", "Sonnez les matines", "Ding, dang, dong"]


def run():
    """One session; None when it passed, else why the timing missed (other failures raise)."""
    top = tempfile.mkdtemp(prefix="versolune-sync-")
    env = dict(os.environ, VERSOLUNE_HOME=top, VERSOLUNE_PLUGIN_PATH="")
    song = os.path.join(top, "song.wav")
    with wave.open(song, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"\0\0" * 8000 * 8)
    text = os.path.join(top, "words.txt")
    with open(text, "w", encoding="utf-8") as f:
        f.write(LINES[0] + "`Brother John\n\n" + "\n".join(LINES[1:]) + "\n")
    args = [os.path.join(build, "versolune-play"), "--audio", "null", "--sync-lyrics", text, song]
    if by_keys:
        # The keys come from a terminal (stdin and stderr); the printed lines through stdout.
        master, slave = pty.openpty()
        player = subprocess.Popen(args, stdin=slave, stdout=subprocess.PIPE, stderr=slave, env=env, text=True,
                                  bufsize=1)
        os.close(slave)

        def send(commands):
            os.write(master, b"".join(KEYS[c] for c in commands))
    else:
        player = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True, bufsize=1)

        def send(commands):
            player.stdin.write("".join(c + "\n" for c in commands))
            player.stdin.flush()
    # A command that is never answered ends the player, so the read fails instead of waiting.
    watchdog = threading.Timer(30, player.kill)
    watchdog.start()
    try:
        first = player.stdout.readline()
        if by_keys:
            assert first.startswith("Space: stamp"), "no key help: " + first
            first = player.stdout.readline()
        assert first.startswith("playing "), "no start line: " + first
        sent, stamps = [], []
        for pause, commands in STEPS:
            time.sleep(pause)
            send(commands)
            at = time.monotonic()
            for command in commands:
                answer = player.stdout.readline().strip()
                if command == "undo":
                    assert answer == "undo 1", answer
                    sent.pop()
                    stamps.pop()
                    continue
                m = re.match(r"stamp (\d+) (\d+) (.*)$", answer)
                assert m, answer
                sent.append(at)
                stamps.append((int(m.group(1)), int(m.group(2)), m.group(3)))
        send(["save"])
        saved = player.stdout.readline().strip()
        assert player.wait(timeout=20) == 0
    finally:
        watchdog.cancel()
        if player.poll() is None:
            player.kill()
        if by_keys:
            os.close(master)
    lrc = os.path.join(top, "song.lrc")
    assert saved == "saved " + lrc, saved

    assert [s[0] for s in stamps] == [0, 1, 2, 3], stamps
    assert [s[2] for s in stamps] == LINES, stamps
    missed = None
    for i in range(1, len(stamps)):
        played = stamps[i][1] - stamps[i - 1][1]
        waited = (sent[i] - sent[i - 1]) * 1000
        if abs(played - waited) > 30:
            missed = f"stamp {i}: {played} ms played, {waited:.0f} ms between the commands"
    with open(lrc, encoding="utf-8") as f:
        lines = f.read().splitlines()
    assert len(lines) == len(LINES), lines
    for line, (_, ms, words) in zip(lines, stamps):
        m = re.match(r"\[(\d\d):(\d\d\.\d\d)\](.*)$", line)
        assert m, line
        seconds = int(m.group(1)) * 60 + float(m.group(2))
        assert abs(seconds * 1000 - ms) <= 5, (line, ms)
        assert m.group(3).startswith(words), line
    assert lines[0].endswith("`Brother John"), lines[0]
    print("stamps:", [s[1] for s in stamps], missed or "ok")
    return missed


# The pauses are measured on the wall clock while the song plays in real time; a machine too
# busy to play in time (an output underrun) falls behind it, so a late run is tried again.
for attempt in range(5):
    if run() is None:
        sys.exit(0)
sys.exit("the stamps missed the pauses by more than 30 ms in five runs")
