#!/usr/bin/env python3
"""versolune-lyricsd over a generated library of 100 000 LRC files (1000 folders of 100): the
time to build its index from nothing and to start again over a kept index, the index size,
then the latency (p50, p99) and requests per second of the player's search request with wrk at
1 and at 64 connections, 10 000 different queries in turn, against the service's own bootstrap
page in the same run (the cost of HTTP alone, so the ratio is the cost of the search), and the
service's peak resident memory.

The JSON search (/api/search with random two-word queries) is measured too, and 512
connections beside 1 and 64. VERSOLUNE_BENCH_FILES sets the library size (default 100 000);
VERSOLUNE_BENCH_LYRICSD runs another versolune-lyricsd binary instead of the build's.
VERSOLUNE_BENCH_PEER names a second binary (an older build) that is measured in the same run,
on the same library and queries, after the first; the ratios peer/this are printed at the end.

Last, the player's search at 64 connections while 200 slow clients hold sockets (each sends its
request head a byte every 5 s, and opens a new connection when the service ends one), the
service's defence against clients that would hold its workers (VERSOLUNE_BENCH_SLOW sets their
number, 0 leaves the run out).

usage: bench/bench_lyricsd.py [BUILD_DIR] [SECONDS_PER_WRK_RUN]   (defaults: build, 10)
"""
import os
import random
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
SECONDS = int(sys.argv[2]) if len(sys.argv) > 2 else 10
FILES = int(os.environ.get("VERSOLUNE_BENCH_FILES", "100000"))
QUERIES = 10000
# The connection counts measured (VERSOLUNE_BENCH_CONNECTIONS="64" for one).
CONNECTIONS = [int(c) for c in os.environ.get("VERSOLUNE_BENCH_CONNECTIONS", "1 64 512").split()]
SLOW_CLIENTS = int(os.environ.get("VERSOLUNE_BENCH_SLOW", "200"))
WORDS = ("love night heart fire rain dream river moon song light road home blue summer child "
         "golden dance wind sky sea time heaven stone city angel shadow winter morning lonely "
         "frère café señor über naïve garçon smörgåsbord").split()


def escape(text):
    # The player's escaping: letters stay, every other byte is %XX.
    return "".join(c if c.isascii() and c.isalpha() else "".join("%%%02X" % b for b in c.encode()) for c in text)


def make_library(root, rng):
    titles = []
    for folder in range(FILES // 100):
        d = os.path.join(root, "artist%04d" % folder)
        os.mkdir(d)
        singer = "Singer %d %s" % (folder, rng.choice(WORDS).title())
        for n in range(100):
            title = " ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 4))).title() + " %d" % n
            titles.append((singer, title))
            body = "[ar:%s]\n[ti:%s]\n[al:Album %d]\n" % (singer, title, folder)
            body += "".join("[00:%02d.00]%s\n" % (s, rng.choice(WORDS)) for s in range(0, 40, 4))
            with open(os.path.join(d, "%03d.lrc" % n), "w", encoding="utf-8") as f:
                f.write(body)
    return titles


def start(binary, library, db):
    t0 = time.monotonic()
    p = subprocess.Popen([binary, "--library", library, "--db", db,
                          "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = p.stdout.readline().strip()
    elapsed = time.monotonic() - t0
    m = re.match(r"listening on (http://\S+)$", line)
    if not m:
        p.kill()
        raise SystemExit("versolune-lyricsd did not start: %r" % line)
    return p, m.group(1), elapsed


def peak_rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def wrk(url, connections, script):
    threads = min(2, connections)
    out = subprocess.run(["wrk", "-t%d" % threads, "-c%d" % connections, "-d%ds" % SECONDS, "--latency",
                          "-s", script, url], capture_output=True, text=True).stdout
    def ms(label):
        m = re.search(r"^\s+%s\s+([\d.]+)(us|ms|s)\s*$" % re.escape(label), out, re.M)
        if not m:
            return float("nan")
        return float(m.group(1)) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[m.group(2)]
    rps = re.search(r"Requests/sec:\s+([\d.]+)", out)
    errors = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    timeouts = re.search(r"Socket errors:.*timeout (\d+)", out)
    bad = (int(errors.group(1)) if errors else 0) + (int(timeouts.group(1)) if timeouts else 0)
    return ms("50%"), ms("99%"), float(rps.group(1)) if rps else float("nan"), bad


class SlowClients:
    """count connections that each send a request head one byte every 5 s, reopened when the
    service ends them, until stop()."""
    HEAD = b"GET /songsearch.htm HTTP/1.1\r\nHost: x\r\n\r\n"

    def __init__(self, base, count):
        host, port = re.match(r"http://([^:/]+):(\d+)", base).groups()
        self.address = (host, int(port))
        self.done = threading.Event()
        self.sockets = [self.connect() for _ in range(count)]
        self.sent = [0] * count
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def connect(self):
        s = socket.create_connection(self.address)
        s.setblocking(False)
        return s

    def run(self):
        while not self.done.is_set():
            for i, s in enumerate(self.sockets):
                try:
                    s.recv(4096)  # an answer (408) or the end: start again
                    s.close()
                    self.sockets[i], self.sent[i] = self.connect(), 0
                except BlockingIOError:
                    pass
                except OSError:
                    self.sockets[i], self.sent[i] = self.connect(), 0
                try:
                    self.sockets[i].send(self.HEAD[self.sent[i]:self.sent[i] + 1])
                    self.sent[i] = min(self.sent[i] + 1, len(self.HEAD) - 3)  # never the last line end
                except OSError:
                    pass
            self.done.wait(5)

    def stop(self):
        self.done.set()
        self.thread.join()
        for s in self.sockets:
            s.close()


def main():
    if not shutil.which("wrk"):
        raise SystemExit("wrk is needed (scripts/deps installs it)")
    rng = random.Random(7)
    work = tempfile.mkdtemp(prefix="bench-lyricsd-")
    try:
        library = os.path.join(work, "library")
        os.mkdir(library)
        t0 = time.monotonic()
        titles = make_library(library, rng)
        print("library: %d files generated in %.1f s" % (FILES, time.monotonic() - t0))
        # 10 000 queries: a title (whole, its first words, or a prefix of a word), half with the singer.
        queries = []
        for _ in range(QUERIES):
            singer, title = rng.choice(titles)
            words = title.split()
            kind = rng.randint(0, 2)
            q = title if kind == 0 else " ".join(words[:max(1, len(words) - 2)]) if kind == 1 else words[0][:3]
            queries.append("/search?singer=%s&title=%s&lang=ENG&user=&pass=&count=15" %
                           (escape(singer) if rng.random() < 0.5 else "", escape(q)))
        script = os.path.join(work, "queries.lua")
        with open(script, "w") as f:
            f.write("local q = {\n%s}\nlocal i = 0\nrequest = function()\n  i = i %% #q + 1\n"
                    "  return wrk.format(\"GET\", q[i])\nend\n" % "".join('"%s",\n' % x for x in queries))
        # /api/search: two random words of the vocabulary, as other players ask.
        api = os.path.join(work, "api.lua")
        with open(api, "w") as f:
            pairs = ["/api/search?q=%s%%20%s" % (escape(rng.choice(WORDS)), escape(rng.choice(WORDS))) for _ in range(2000)]
            f.write("local q = {\n%s}\nlocal i = 0\nrequest = function()\n  i = i %% #q + 1\n"
                    "  return wrk.format(\"GET\", q[i])\nend\n" % "".join('"%s",\n' % x for x in pairs))
        static = os.path.join(work, "static.lua")
        with open(static, "w") as f:
            f.write('request = function() return wrk.format("GET", "/songsearch.htm") end\n')

        binaries = [("this", os.environ.get("VERSOLUNE_BENCH_LYRICSD") or os.path.join(BUILD, "versolune-lyricsd"))]
        if os.environ.get("VERSOLUNE_BENCH_PEER"):
            binaries.append(("peer", os.environ["VERSOLUNE_BENCH_PEER"]))
        results = {}
        for label, binary in binaries:
            print("== %s: %s" % (label, binary), flush=True)
            db = os.path.join(work, "index-%s.sqlite" % label)
            service, base, build_s = start(binary, library, db)
            size_mb = sum(os.path.getsize(db + s) for s in ("", "-wal") if os.path.exists(db + s)) / 1e6
            service.terminate()
            service.wait()
            service, base, restart_s = start(binary, library, db)
            print("index build: %.1f s from nothing, %.1f s to start again over it; index %.1f MB" %
                  (build_s, restart_s, size_mb))
            print("%-24s %12s %12s %12s %10s" % ("run", "p50 ms", "p99 ms", "req/s", "failed"))
            for connections in CONNECTIONS:
                rows = {}
                for name, s in (("search", script), ("api search", api), ("bootstrap page", static)):
                    rows[name] = wrk(base, connections, s)
                    results[(label, name, connections)] = rows[name]
                    p50, p99, rps, errors = rows[name]
                    print("%-24s %12.2f %12.2f %12.0f %10d" % ("%s, %d conn" % (name, connections), p50, p99, rps, errors),
                          flush=True)
                print("%-24s %12.2f %12.2f %12.2f" % ("ratio search/bootstrap", rows["search"][0] / rows["bootstrap page"][0],
                                                       rows["search"][1] / rows["bootstrap page"][1],
                                                       rows["search"][2] / rows["bootstrap page"][2]))
            if SLOW_CLIENTS:
                slow = SlowClients(base, SLOW_CLIENTS)
                try:
                    row = results[(label, "search", "slow")] = wrk(base, 64, script)
                finally:
                    slow.stop()
                print("%-24s %12.2f %12.2f %12.0f %10d" % ("search, 64 conn, %d slow" % SLOW_CLIENTS, *row), flush=True)
            print("peak resident memory: %.1f MB" % peak_rss_mb(service.pid))
            service.terminate()
            service.wait()
        if len(binaries) > 1:
            print("== ratios peer/this (p50, p99: above 1 = this is faster; req/s: below 1 = this serves more)")
            for connections in CONNECTIONS:
                for name in ("search", "api search", "bootstrap page"):
                    a, b = results[("this", name, connections)], results[("peer", name, connections)]
                    print("%-24s %12.2f %12.2f %12.2f" % ("%s, %d conn" % (name, connections), b[0] / a[0], b[1] / a[1],
                                                           b[2] / a[2]))
            if SLOW_CLIENTS:
                a, b = results[("this", "search", "slow")], results[("peer", "search", "slow")]
                print("%-24s %12.2f %12.2f %12.2f" % ("search, 64 conn, %d slow" % SLOW_CLIENTS, b[0] / a[0], b[1] / a[1],
                                                       b[2] / a[2]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
