#pragma once
// Tags of the files this plug-in plays, through TagLib: MP4 atoms, Opus and Vorbis comments,
// ASF attributes, APE and ID3v2 tags, whichever the file carries.
#include <string>

#include "versolune_plugin.h"

// False when TagLib does not read the file or it has no tag; tags is left zeroed then.
bool ReadFileTagsInto(const std::string& path, VlTagInfo* tags);
