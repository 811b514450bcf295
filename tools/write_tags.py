#!/usr/bin/env python3
"""Writes tags into an audio file with mutagen, in the tag kind its container carries.

    write_tags.py FILE KEY=VALUE...

A key given more than once gets every value, in the order given.

Keys: title, artist, album, year, track, lyrics, replaygain_track_gain, replaygain_track_peak,
replaygain_album_gain, replaygain_album_peak (values as taggers write them, e.g. "-6.00 dB"),
r128_track_gain, r128_album_gain (Opus, Q7.8 integers), itunsmpb (MP4, the atom's text).
Used by the tests to tag the files they generate.
"""
import sys

import mutagen
from mutagen.apev2 import APEv2
from mutagen.asf import ASF
from mutagen.id3 import ID3, TALB, TDRC, TIT2, TPE1, TRCK, TXXX, USLT
from mutagen.mp4 import MP4, MP4FreeForm
from mutagen.oggopus import OggOpus
from mutagen.oggvorbis import OggVorbis
from mutagen.flac import FLAC

RG_KEYS = ("replaygain_track_gain", "replaygain_track_peak", "replaygain_album_gain", "replaygain_album_peak")


def write_mp4(path, tags):
    f = MP4(path)
    if f.tags is None:
        f.add_tags()
    plain = {"title": "\xa9nam", "artist": "\xa9ART", "album": "\xa9alb", "year": "\xa9day", "lyrics": "\xa9lyr"}
    for key, value in tags.items():
        if key in plain:
            f.tags[plain[key]] = value
        elif key == "track":
            f.tags["trkn"] = [(int(value[0]), 0)]
        elif key in RG_KEYS:
            f.tags["----:com.apple.iTunes:" + key] = [MP4FreeForm(v.encode()) for v in value]
        elif key == "itunsmpb":
            f.tags["----:com.apple.iTunes:iTunSMPB"] = [MP4FreeForm(v.encode()) for v in value]
    f.save()


def write_xiph(f, tags):
    if f.tags is None:
        f.add_tags()
    names = {"year": "date", "track": "tracknumber"}
    for key, value in tags.items():
        f.tags[names.get(key, key)] = value
    f.save()


def write_asf(path, tags):
    f = ASF(path)
    names = {"title": "Title", "artist": "Author", "album": "WM/AlbumTitle", "year": "WM/Year",
             "track": "WM/TrackNumber", "lyrics": "WM/Lyrics"}
    for key, value in tags.items():
        f.tags[names.get(key, key.upper())] = value
    f.save()


def write_ape(path, tags):
    t = APEv2()
    names = {"title": "Title", "artist": "Artist", "album": "Album", "year": "Year", "track": "Track",
             "lyrics": "Lyrics"}
    for key, value in tags.items():
        t[names.get(key, key.upper())] = value
    t.save(path)


def write_id3(f, tags):
    if f.tags is None:
        f.add_tags()
    frames = {"title": TIT2, "artist": TPE1, "album": TALB, "year": TDRC, "track": TRCK}
    for key, value in tags.items():
        if key in frames:
            f.tags.add(frames[key](encoding=3, text=value))
        elif key == "lyrics":
            f.tags.add(USLT(encoding=3, lang="eng", desc="", text=value[0]))
        else:
            f.tags.add(TXXX(encoding=3, desc=key.upper(), text=value))
    f.save()


def main():
    path = sys.argv[1]
    tags = {}
    for arg in sys.argv[2:]:
        key, value = arg.split("=", 1)
        tags.setdefault(key, []).append(value)
    lower = path.lower()
    if lower.endswith((".m4a", ".m4b", ".mp4")):
        write_mp4(path, tags)
    elif lower.endswith(".opus"):
        write_xiph(OggOpus(path), tags)
    elif lower.endswith(".ogg"):
        write_xiph(OggVorbis(path), tags)
    elif lower.endswith(".flac"):
        write_xiph(FLAC(path), tags)
    elif lower.endswith((".wma", ".asf")):
        write_asf(path, tags)
    elif lower.endswith((".wv", ".ape", ".mpc", ".tak")):
        write_ape(path, tags)
    elif lower.endswith(".mp3"):
        try:
            f = mutagen.File(path)
        except mutagen.MutagenError:
            f = None
        if f is None or f.tags is None:
            ID3().save(path)
            f = mutagen.File(path)
        write_id3(f, tags)
    else:  # AIFF, TTA and the rest carry ID3v2
        write_id3(mutagen.File(path), tags)


if __name__ == "__main__":
    main()
