#!/usr/bin/env python3
"""The player window's costs, desktop layout against handheld layout in one run.

  python3 bench/bench_desktop.py [BUILD_DIR] [--runs N]

Under its own Xvfb screen of 1920 x 1080 (and its own session bus, for pausing through the
media-player interface) it starts build/versolune on the demo with the null audio backend and
measures, for each layout:
  - start to the window's first paint and to the first sound handed to the device (median of
    N starts; the program prints both moments with VERSOLUNE_TRACE_START set);
  - processor use while playing with the window the size of the screen and the lyrics
    scrolling, and while paused (10 s each, from /proc);
  - resident memory with a playlist of 10 000 entries.
Then it prints the table with the ratio desktop / handheld. Nothing leaves the machine.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LAYOUTS = {"desktop": 0, "handheld": 1}
SCREEN = (1920, 1080)


def settings_home(layout):
    home = tempfile.mkdtemp(prefix="bench-desktop-")
    with open(os.path.join(home, "HKEY_CURRENT_USER.reg"), "w") as f:
        f.write("[Software\\Talvessa\\Versolune\\MP3]\n")
        f.write('"Layout"=dword:%08x\n' % LAYOUTS[layout])
    return home


def start(player, layout, args):
    env = dict(os.environ, VERSOLUNE_HOME=settings_home(layout), VERSOLUNE_TRACE_START="1")
    started = time.monotonic()
    proc = subprocess.Popen([player, "--audio", "null"] + args, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return proc, started, env["VERSOLUNE_HOME"]


def stop(proc, home):
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    shutil.rmtree(home, ignore_errors=True)


def start_times(player, layout, demo):
    proc, started, home = start(player, layout, [demo])
    moments = {}
    deadline = time.monotonic() + 30
    try:
        while len(moments) < 2 and time.monotonic() < deadline:
            line = proc.stderr.readline()
            if not line:
                break
            parts = line.split()
            if len(parts) == 3 and parts[0] == "versolune-trace":
                moments[parts[1]] = (float(parts[2]) - started) * 1000
    finally:
        stop(proc, home)
    if len(moments) < 2:
        sys.exit("bench_desktop: the %s layout did not report its start (%s)" % (layout, moments))
    return moments["window-shown"], moments["first-sound"]


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def memory_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def window_of(pid):
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[-1]
        time.sleep(0.1)
    sys.exit("bench_desktop: no window appeared")


def drain(proc):
    # The player's standard error is a pipe: keep reading it so that it never blocks.
    import threading
    threading.Thread(target=lambda: proc.stderr.read(), daemon=True).start()


def player_name(pid):
    out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                          "org.freedesktop.DBus.ListNames"], capture_output=True, text=True).stdout
    names = [w.strip('"') for w in out.split() if "org.mpris.MediaPlayer2." in w]
    return names[0] if names else None


def cpu_use(player, layout, demo, seconds):
    proc, _, home = start(player, layout, [demo])
    drain(proc)
    try:
        window = window_of(proc.pid)
        subprocess.run(["xdotool", "windowmove", window, "0", "0", "windowsize", window,
                        str(SCREEN[0]), str(SCREEN[1])], check=True)
        time.sleep(2)
        before = cpu_seconds(proc.pid)
        time.sleep(seconds)
        playing = (cpu_seconds(proc.pid) - before) / seconds * 100
        name = player_name(proc.pid)
        if not name:
            sys.exit("bench_desktop: the player did not appear on the session bus")
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=" + name, "/org/mpris/MediaPlayer2",
                        "org.mpris.MediaPlayer2.Player.Pause"], check=True, stdout=subprocess.DEVNULL)
        time.sleep(1)
        before = cpu_seconds(proc.pid)
        time.sleep(seconds)
        paused = (cpu_seconds(proc.pid) - before) / seconds * 100
    finally:
        stop(proc, home)
    return playing, paused


def memory_with_list(player, layout, playlist):
    proc, _, home = start(player, layout, [playlist])
    drain(proc)
    try:
        window_of(proc.pid)
        # The list is read, then its rows' titles; wait until the memory stops growing.
        last, steady = 0.0, 0
        deadline = time.monotonic() + 60
        while steady < 3 and time.monotonic() < deadline:
            time.sleep(0.5)
            now = memory_mb(proc.pid)
            steady = steady + 1 if abs(now - last) < 0.5 else 0
            last = now
        return last
    finally:
        stop(proc, home)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=10)
    opts = parser.parse_args()
    player = os.path.join(opts.build, "versolune")
    demo = os.path.join(ROOT, "demo", "demo.mp3")
    if not os.path.exists(player):
        sys.exit("bench_desktop: no %s (build first)" % player)
    if "BENCH_DESKTOP_INNER" not in os.environ:
        # Its own screen and session bus, so that no running desktop or player is touched.
        env = dict(os.environ, BENCH_DESKTOP_INNER="1")
        sys.exit(subprocess.call(["xvfb-run", "-a", "-s", "-screen 0 %dx%dx24" % SCREEN, "dbus-run-session", "--",
                                  sys.executable] + sys.argv, env=env))

    work = tempfile.mkdtemp(prefix="bench-desktop-list-")
    try:
        playlist = os.path.join(work, "list.m3u")
        with open(playlist, "w") as f:
            for i in range(10000):
                path = os.path.join(work, "song%05d.mp3" % i)
                if os.stat(demo).st_dev == os.stat(work).st_dev:
                    os.link(demo, path)
                else:
                    shutil.copy(demo, path)
                f.write(path + "\n")
        rows = []
        results = {}
        for layout in LAYOUTS:
            shown, sound = [], []
            start_times(player, layout, demo)  # a first start warms the disk cache
            for _ in range(opts.runs):
                s, f = start_times(player, layout, demo)
                shown.append(s)
                sound.append(f)
            playing, paused = cpu_use(player, layout, demo, opts.seconds)
            memory = memory_with_list(player, layout, playlist)
            results[layout] = [statistics.median(shown), statistics.median(sound), playing, paused, memory]
        names = ["window shown (ms, median)", "first sound (ms, median)", "CPU playing, 1920x1080 (%)",
                 "CPU paused (%)", "memory, 10 000 entries (MB)"]
        print("%d cores; %d starts per layout; CPU over %.0f s" % (os.cpu_count(), opts.runs, opts.seconds))
        print("%-30s %10s %10s %8s" % ("", "desktop", "handheld", "ratio"))
        for i, name in enumerate(names):
            d, h = results["desktop"][i], results["handheld"][i]
            ratio = "%.2f" % (d / h) if h > 0 else "-"
            print("%-30s %10.1f %10.1f %8s" % (name, d, h, ratio))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
