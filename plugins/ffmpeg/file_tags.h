#pragma once
// Tags of the files this plug-in plays, through TagLib: MP4 atoms, Opus and Vorbis comments,
// ASF attributes (every Author an artist), APE and ID3v2 tags, whichever the file carries; the
// ID3v2 tag of a DSF file and an APEv2 tag at the end of a file TagLib knows no format of (TAK).
#include <cstdint>
#include <string>
#include <vector>

#include "versolune_plugin.h"

struct FileTags {
    std::vector<std::wstring> texts[5];  // by VL_TAG_*: every value, whole, in the file's order
    int32_t year = 0;
    int32_t track = 0;
};

// False when TagLib does not read the file or it has no tag; tags is left empty then.
bool ReadFileTagsInto(const std::string& path, FileTags& tags);
// Into the record: several values joined with "; ", each field cut to its array.
void FillTagRecord(const FileTags& tags, VlTagInfo* record);
// Every value to sink, as mapReadTagTexts gives them.
void GiveTagTexts(const FileTags& tags, VlTagTextSink sink, void* context);
