#!/usr/bin/env python3
"""versolune-play --sync-lyrics driven from a pipe: stamps taken with known pauses between them
land within 30 ms of the pauses, undo takes one back, save writes the .lrc beside the song."""
import os
import re
import subprocess
import sys
import tempfile
import time
import wave

build = sys.argv[1]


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
        f.write("Frère Jacques`Brother John\n\nDormez-vous?\nSonnez les matines\n")
    player = subprocess.Popen([os.path.join(build, "versolune-play"), "--audio", "null", "--sync-lyrics", text, song],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True, bufsize=1)
    assert player.stdout.readline().startswith("playing "), "no start line"
    sent, stamps = [], []
    for pause, command in [(0.6, "stamp"), (0.7, "stamp"), (0.2, "undo"), (0.4, "stamp"), (0.5, "stamp")]:
        time.sleep(pause)
        player.stdin.write(command + "\n")
        player.stdin.flush()
        at = time.monotonic()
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
    player.stdin.write("save\n")
    player.stdin.flush()
    saved = player.stdout.readline().strip()
    assert player.wait(timeout=20) == 0
    lrc = os.path.join(top, "song.lrc")
    assert saved == "saved " + lrc, saved

    assert [s[0] for s in stamps] == [0, 1, 2], stamps
    assert [s[2] for s in stamps] == ["Frère Jacques", "Dormez-vous?", "Sonnez les matines"], stamps
    missed = None
    for i in range(1, len(stamps)):
        played = stamps[i][1] - stamps[i - 1][1]
        waited = (sent[i] - sent[i - 1]) * 1000
        if abs(played - waited) > 30:
            missed = f"stamp {i}: {played} ms played, {waited:.0f} ms between the commands"
    with open(lrc, encoding="utf-8") as f:
        lines = f.read().splitlines()
    assert len(lines) == 3, lines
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
