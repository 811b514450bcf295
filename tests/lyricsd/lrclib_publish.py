#!/usr/bin/env python3
"""Publishes one record the way LRCLIB's API documentation tells a client to, then reads it
back: POST /api/request-challenge, find a nonce whose SHA-256(prefix + nonce) is at most the
target, POST /api/publish with X-Publish-Token, GET /api/get with the same signature.
usage: lrclib_publish.py BASE_URL"""
import hashlib
import json
import sys
import urllib.parse
import urllib.request

base = sys.argv[1]
agent = {"User-Agent": "lrclib-publish-check 1.0 (tests)"}


def call(request):
    with urllib.request.urlopen(request, timeout=20) as answer:
        return answer.status, json.load(answer)


status, challenge = call(urllib.request.Request(base + "/api/request-challenge", method="POST", headers=agent))
assert status == 200, status
prefix, target = challenge["prefix"], bytes.fromhex(challenge["target"])
assert len(prefix) == 32 and len(target) == 32, challenge

nonce = 0
while hashlib.sha256((prefix + str(nonce)).encode()).digest() > target:
    nonce += 1

record = {
    "trackName": "Frère Jacques",
    "artistName": "Traditional",
    "albumName": "Rounds",
    "duration": 12.0,
    "plainLyrics": "Frère Jacques\nDormez-vous?",
    "syncedLyrics": "[00:01.25] Frère Jacques\n[00:02.75] Dormez-vous?",
}
headers = dict(agent, **{"Content-Type": "application/json", "X-Publish-Token": f"{prefix}:{nonce}"})
status, published = call(urllib.request.Request(base + "/api/publish", data=json.dumps(record).encode(),
                                                method="POST", headers=headers))
assert status == 201, (status, published)

query = urllib.parse.urlencode({"track_name": record["trackName"], "artist_name": record["artistName"],
                                "album_name": record["albumName"], "duration": 12})
status, got = call(urllib.request.Request(base + "/api/get?" + query, headers=agent))
assert status == 200, status
for field in ("trackName", "artistName", "albumName"):
    assert got[field] == record[field], (field, got[field], record[field])
# The lyrics come back as the lines of a file: each ends in a line end.
assert got["syncedLyrics"] == record["syncedLyrics"] + "\n", got["syncedLyrics"]
assert got["id"] == published["id"], (got, published)
print("published", got["id"])
