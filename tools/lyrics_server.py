#!/usr/bin/env python3
"""A scripted lyrics service for tests: speaks the player's lyrics search protocol on 127.0.0.1
and misbehaves on request.

The first line on stdout is the port it listens on.

Paths:
    /songsearch.htm   the search address, http://127.0.0.1:PORT/search, without a line end
    /search           the bytes of --answer, each "{base}" replaced by http://127.0.0.1:PORT
                      (an empty body without --answer)
    /files/NAME       the bytes of the file NAME in --files (404 when there is none)
    /api/get          the JSON lyrics API over the records of --records (a JSON list of objects
                      with id, trackName, artistName, albumName, duration, instrumental,
                      plainLyrics, syncedLyrics): the first record whose title and artist equal
                      track_name and artist_name ignoring case and accents, and whose duration is within 2 s
                      of duration when that is given; 404 with a JSON error when none is.
                      A record with "answerStatus" is answered with that status instead
                      (a service that fails for one song)
    /api/search       the records whose title contains track_name (or whose title or artist
                      contains q) and whose artist contains artist_name, ignoring case and accents
    /stats            JSON: requests answered, the most in progress at once, how many got 429
    other             404

Load, for timing a client that asks many at once:
    --latency MS    every request waits this long before its answer (a distant service)
    --at-once N     a request that finds N others in progress gets 429 with Retry-After: 1

Misbehaviour, for one request by keys in its query, or for every request to a path by
--rule 'PATH?KEY=VALUE&...' (the request's own query wins):
    status=N        answer with this status and a short text
    body=TEXT       this body instead of the path's own
    size=N          a body of N bytes instead (lines of 'x')
    cut=N           announce the whole body, send its first N bytes, then close
    stall=SECONDS   send the head, wait this long, then the body
    silent=1        read the request and never answer

With --record, every request is appended to a file as it arrives, one a line: its request line and its
User-Agent, separated by a tab ("GET /search?... HTTP/1.1<TAB>AGENT"), so tests can see what
the client sent and how often.
"""
import argparse
import http.server
import json
import os
import socketserver
import sys
import threading
import time
import unicodedata
import urllib.parse

RECORD_LOCK = threading.Lock()
LOAD_LOCK = threading.Lock()
LOAD = {"requests": 0, "peak": 0, "refused": 0, "now": 0}


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", default="127.0.0.1", help="address to listen on (127.0.0.1)")
    parser.add_argument("--port", type=int, default=0, help="port to listen on; 0 picks a free one")
    parser.add_argument("--answer", default="", help="file whose bytes answer /search")
    parser.add_argument("--files", default="", help="folder served under /files/")
    parser.add_argument("--records", default="", help="JSON file of the records /api/ answers with")
    parser.add_argument("--rule", action="append", default=[],
                        help="PATH?KEY=VALUE&...: misbehaviour for every request to PATH")
    parser.add_argument("--record", default="", help="append every request line to this file")
    parser.add_argument("--quiet", action="store_true", help="no log lines on stderr")
    parser.add_argument("--latency", type=float, default=0, help="milliseconds before every answer")
    parser.add_argument("--at-once", type=int, default=0, help="more requests than this at once get 429")
    return parser.parse_args(argv)


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "ScriptedLyrics/1"

    def log_message(self, fmt, *args):
        if not self.server.options.quiet:
            sys.stderr.write("lyrics_server: " + (fmt % args) + "\n")

    def base(self):
        return "http://127.0.0.1:%d" % self.server.server_address[1]

    def records(self):
        if not self.server.options.records:
            return []
        with open(self.server.options.records, encoding="utf-8") as f:
            return json.load(f)

    def api_answer(self, path, query):
        """Status and JSON body of the lyrics API."""
        def key(text):
            # Case and accents aside, as the public service matches.
            text = unicodedata.normalize("NFD", text or "")
            return "".join(c for c in text if not unicodedata.combining(c)).casefold()
        records = self.records()
        if path == "/api/get":
            track, artist = key(query.get("track_name")), key(query.get("artist_name"))
            duration = query.get("duration")
            if not track or not artist:
                return 400, {"code": 400, "name": "BadRequest", "message": "track_name and artist_name"}
            for r in records:
                if key(r.get("trackName")) != track or key(r.get("artistName")) != artist:
                    continue
                if duration and r.get("duration") is not None and abs(float(duration) - r["duration"]) > 2:
                    continue
                if r.get("answerStatus"):
                    return r["answerStatus"], {"code": r["answerStatus"], "message": "failed for this song"}
                return 200, r
            return 404, {"code": 404, "name": "TrackNotFound", "message": "Failed to find specified track"}
        q, track, artist = key(query.get("q")), key(query.get("track_name")), key(query.get("artist_name"))
        found = []
        for r in records:
            title, singer = key(r.get("trackName")), key(r.get("artistName"))
            if q and q not in title and q not in singer:
                continue
            if track and track not in title:
                continue
            if artist and artist not in singer:
                continue
            found.append(r)
        return 200, found

    def own_answer(self, path, query=None):
        """Status and body of the path when nothing misbehaves."""
        options = self.server.options
        if path in ("/api/get", "/api/search"):
            status, answer = self.api_answer(path, query or {})
            return status, json.dumps(answer, ensure_ascii=False).encode("utf-8")
        if path == "/songsearch.htm":
            return 200, (self.base() + "/search").encode()
        if path == "/search":
            if not options.answer:
                return 200, b""
            with open(options.answer, "rb") as f:
                return 200, f.read().replace(b"{base}", self.base().encode())
        if path.startswith("/files/") and options.files:
            name = urllib.parse.unquote(path[len("/files/"):])
            full = os.path.join(options.files, name)
            if "/" not in name and os.path.isfile(full):
                with open(full, "rb") as f:
                    return 200, f.read()
        return 404, b"not found"

    def do_GET(self):
        # Recorded as it arrives, also one that a client gives up on before its answer.
        if self.server.options.record:
            with RECORD_LOCK, open(self.server.options.record, "a", encoding="latin-1") as f:
                f.write(self.requestline + "\t" + self.headers.get("User-Agent", "") + "\n")
        with LOAD_LOCK:
            LOAD["now"] += 1
            LOAD["peak"] = max(LOAD["peak"], LOAD["now"])
            busy = self.server.options.at_once and LOAD["now"] > self.server.options.at_once
            if busy:
                LOAD["refused"] += 1
        self.in_progress = True
        try:
            if self.server.options.latency:
                time.sleep(self.server.options.latency / 1000.0)
            if busy:
                self.answer(429, b"too many requests at once\n", {"Retry-After": "1"})
            else:
                self.answer_request()
        finally:
            self.done_in_progress()

    def done_in_progress(self):
        # A request is in progress until its answer starts: the client may send the next one
        # as soon as it has read this one, before this thread has finished closing.
        if getattr(self, "in_progress", False):
            self.in_progress = False
            with LOAD_LOCK:
                LOAD["now"] -= 1
                LOAD["requests"] += 1

    def send_response(self, code, message=None):
        self.done_in_progress()
        super().send_response(code, message)

    def answer(self, status, body, headers):
        self.send_response(status)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True

    def answer_request(self):
        options = self.server.options
        target = urllib.parse.urlsplit(self.path)
        keys = dict(self.server.rules.get(target.path, {}))
        keys.update(urllib.parse.parse_qsl(target.query, keep_blank_values=True))

        if target.path == "/stats":
            with LOAD_LOCK:
                stats = {k: v for k, v in LOAD.items() if k != "now"}
            self.answer(200, json.dumps(stats).encode(), {"Content-Type": "application/json"})
            return
        if keys.get("silent") == "1":
            time.sleep(3600)
            return
        status, body = self.own_answer(target.path, dict(urllib.parse.parse_qsl(target.query)))
        if "status" in keys:
            status, body = int(keys["status"]), ("status %s\n" % keys["status"]).encode()
        if "body" in keys:
            body = keys["body"].encode("latin-1", "replace")
        if "size" in keys:
            size = int(keys["size"])
            line = b"x" * 63 + b"\n"
            body = (line * (size // len(line) + 1))[:size]

        self.send_response(status)
        json_answer = target.path.startswith("/api/")
        self.send_header("Content-Type", "application/json" if json_answer else "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.flush()
        if "stall" in keys:
            time.sleep(float(keys["stall"]))
        if "cut" in keys:
            body = body[:int(keys["cut"])]
        try:
            self.wfile.write(body)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main(argv):
    options = parse_arguments(argv)
    rules = {}
    for rule in options.rule:
        path, _, query = rule.partition("?")
        rules[path] = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
    server = Server((options.host, options.port), Handler)
    server.options = options
    server.rules = rules
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
