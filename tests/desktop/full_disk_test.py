#!/usr/bin/env python3
"""What the programs could not save when they end reaches the user: the window closing on a full
disk keeps the old playlist, says which files it could not save and why, and ends with status 1;
the terminal player saving stamped lyrics there says the same.

The disk is a small tmpfs filled to the last block, mounted in a mount namespace of the run's
own (unshare). Where that is not allowed, the files to write are made impossible to replace (a
folder stands where the file goes), which fails the same writes with another reason."""
import os
import shutil
import subprocess
import sys
import tempfile
import wave

build = os.path.abspath(sys.argv[1])
# "no-window": a build without the window tests the terminal player only.
window = sys.argv[2:] != ["no-window"]
FULL_REASON = "No space left on device"
BLOCKED_REASON = "Is a directory"
OLD_PLAYLIST = "#EXTM3U\n#EXTINF:-1,old\nold.wav\n"


def can_mount_in_namespace():
    probe = tempfile.mkdtemp(prefix="versolune-mount-")
    try:
        r = subprocess.run(["unshare", "-m", "sh", "-c", 'mount -t tmpfs -o size=64k tmpfs "$0"', probe],
                           capture_output=True)
        return r.returncode == 0
    except FileNotFoundError:
        return False
    finally:
        os.rmdir(probe)


def write_song(path):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"\0\0" * 8000 * 2)


# Each case: the program's arguments (HOME is the folder the writes go to), its standard input,
# the files in HOME that must fail, and what stderr must name.
CASES = [
    ("window", lambda home: [os.path.join(build, "versolune"), "--audio", "null", "--screenshot",
                             os.path.join(os.path.dirname(home), "shot.png"), "--after", "300",
                             os.path.join(home, "song.wav")],
     None, ["versolune.m3u", "HKEY_CURRENT_USER.reg"], ["The playlist", "The settings"]),
    ("terminal player", lambda home: [os.path.join(build, "versolune-play"), "--audio", "null", "--sync-lyrics",
                                      os.path.join(home, "words.txt"), os.path.join(home, "song.wav")],
     "stamp\nsave\n", ["song.lrc"], ["cannot write"]),
]


def run_case(name, args, stdin, targets, words, full):
    top = tempfile.mkdtemp(prefix="versolune-full-")
    home = os.path.join(top, "home")
    os.mkdir(home)
    try:
        prepare = [
            'cd "$HOME_DIR"',
            "printf '%s' \"$OLD\" > versolune.m3u",
            "printf 'first line\\nsecond line\\n' > words.txt",
            "cp \"$SONG\" song.wav",
        ]
        if full:
            # Everything the run needs is there; then every free block is taken.
            prepare = ['mount -t tmpfs -o size=256k tmpfs "$HOME_DIR"'] + prepare + [
                "dd if=/dev/zero of=filler bs=4k 2>/dev/null || true", "sync"]
        else:
            prepare += ['for t in $TARGETS; do [ -d "$t" ] || { rm -f "$t"; mkdir -p "$t/keep"; }; done']
        song = os.path.join(top, "song.wav")
        write_song(song)
        script = "set -e\n" + "\n".join(prepare) + '\nexec "$@"\n'
        command = (["unshare", "-m"] if full else []) + ["sh", "-c", script, "sh"] + args(home)
        env = dict(os.environ, HOME_DIR=home, OLD=OLD_PLAYLIST, SONG=song, TARGETS=" ".join(targets),
                   VERSOLUNE_HOME=home, VERSOLUNE_PLUGIN_PATH="", QT_QPA_PLATFORM="offscreen")
        if full:
            # The old playlist lives on the full disk too; it is read back inside the namespace.
            command[-len(args(home)):] = ["sh", "-c", '"$@"; status=$?; cat "$HOME_DIR/versolune.m3u"; '
                                         'exit $status', "sh"] + args(home)
        r = subprocess.run(command, input=stdin, capture_output=True, text=True, env=env, timeout=60)
        problems = []
        if r.returncode == 0:
            problems.append("ended with status 0")
        reason = FULL_REASON if full else BLOCKED_REASON
        for word in words + [reason]:
            if word not in r.stderr:
                problems.append("stderr does not say %r" % word)
        if full and name == "window" and OLD_PLAYLIST not in r.stdout:
            problems.append("the old playlist was not kept: %r" % r.stdout)
        if problems:
            print("FAIL %s (%s): %s\nstatus %d\nstderr:\n%s" % (name, "full disk" if full else "blocked files",
                                                                "; ".join(problems), r.returncode, r.stderr))
        return not problems
    finally:
        shutil.rmtree(top, ignore_errors=True)


def main():
    full = can_mount_in_namespace()
    print("writing to a full tmpfs" if full else "no mount namespace here: writing over folders")
    ok = all([run_case(name, args, stdin, targets, words, full) for name, args, stdin, targets, words in CASES
              if window or name != "window"])
    print("the unsaved files were reported" if ok else "FAILED")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
