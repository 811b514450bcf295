#!/usr/bin/python3
"""Makes the files the cover picture tests read: one small song of each kind with a picture in
its tags, written by mutagen (python3-mutagen; hence the Debian interpreter above) on copies
that ffmpeg encodes from a small untagged MP3, and folders with pictures beside a song.
Each picture's bytes name the file they belong to, so a test sees which one was taken.

usage: tools/make_cover_fixtures.py OUTPUT_FOLDER
"""
import base64
import os
import shutil
import struct
import subprocess
import sys
import zlib

from mutagen.apev2 import APEv2, APEValue, BINARY
from mutagen.flac import FLAC, Picture
from mutagen.id3 import APIC, ID3, Encoding
from mutagen.mp4 import MP4, MP4Cover
from mutagen.oggopus import OggOpus
from mutagen.oggvorbis import OggVorbis

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BASE = os.path.join(ROOT, "tests", "fixtures", "mono_44k.mp3")


def jpeg(name):
    return b"\xff\xd8\xff\xe0" + name.encode() + b"\xff\xd9"


def png(name):
    return b"\x89PNG\r\n\x1a\n" + name.encode()


def real_png(red, green, blue, side=8):
    """A picture that image readers decode: side x side pixels of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + bytes((red, green, blue)) * side for _ in range(side))
    header = struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


def encode(out, name, codec):
    path = os.path.join(out, name)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", BASE, "-map_metadata", "-1", "-c:a", codec, path],
                   check=True)
    return path


def copy(out, name):
    path = os.path.join(out, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    shutil.copyfile(BASE, path)
    return path


def flac_picture(data, kind=3):
    picture = Picture()
    picture.type = kind
    picture.mime = "image/jpeg"
    picture.data = data
    return picture


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    # ID3v2: a back cover first, then the front one.
    tag = ID3()
    tag.add(APIC(encoding=Encoding.UTF8, mime="image/jpeg", type=4, desc="back", data=jpeg("id3 back")))
    tag.add(APIC(encoding=Encoding.UTF8, mime="image/jpeg", type=3, desc="front", data=jpeg("id3 front")))
    tag.save(copy(out, "id3.mp3"), v1=0, v2_version=3)

    # A front cover a window can show: red.
    tag = ID3()
    tag.add(APIC(encoding=Encoding.UTF8, mime="image/png", type=3, desc="front", data=real_png(200, 20, 20)))
    tag.save(copy(out, "picture.mp3"), v1=0, v2_version=3)

    flac = FLAC(encode(out, "song.flac", "flac"))
    flac.add_picture(flac_picture(jpeg("flac front")))
    flac.save()

    for name, codec, kind in (("vorbis.ogg", "libvorbis", OggVorbis), ("opus.opus", "libopus", OggOpus)):
        song = kind(encode(out, name, codec))
        block = flac_picture(jpeg(name + " front"))
        song["METADATA_BLOCK_PICTURE"] = [base64.b64encode(block.write()).decode("ascii")]
        song.save()

    mp4 = MP4(encode(out, "song.m4a", "aac"))
    mp4["covr"] = [MP4Cover(png("mp4 cover"), imageformat=MP4Cover.FORMAT_PNG)]
    mp4.save()

    ape = APEv2()
    ape["Title"] = "APE"
    ape["Cover Art (Front)"] = APEValue(b"front.jpg\x00" + jpeg("ape front"), BINARY)
    ape.save(copy(out, "ape.mp3"))

    # Beside the song: "cover" before "folder", letter case aside; a file that is no picture
    # under a cover's name is passed over.
    copy(out, "beside/song.mp3")
    with open(os.path.join(out, "beside", "folder.png"), "wb") as f:
        f.write(png("folder png"))
    with open(os.path.join(out, "beside", "cover.jpg"), "wb") as f:
        f.write(b"not a picture")
    with open(os.path.join(out, "beside", "Cover.PNG"), "wb") as f:
        f.write(png("beside cover"))

    copy(out, "none/song.mp3")
    with open(os.path.join(out, "none", "notes.jpg"), "wb") as f:
        f.write(jpeg("not a cover's name"))


if __name__ == "__main__":
    main()
