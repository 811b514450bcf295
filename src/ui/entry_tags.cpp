#include "ui/entry_tags.h"

#include <iterator>

#include "engine/input/tags.h"
#include "engine/player_engine.h"

namespace vl {

EntryTags& EntryTags::operator=(const TagInfo& tags) {
    title = TagText(tags.title);
    artist = TagText(tags.artist);
    album = TagText(tags.album);
    comment = TagText(tags.comment);
    genre = TagText(tags.genre);
    year = tags.year;
    track = tags.track;
    return *this;
}

TagInfo EntryTags::ToTagInfo() const {
    TagInfo tags{};
    CopyText(tags.title, std::size(tags.title), title);
    CopyText(tags.artist, std::size(tags.artist), artist);
    CopyText(tags.album, std::size(tags.album), album);
    CopyText(tags.comment, std::size(tags.comment), comment);
    CopyText(tags.genre, std::size(tags.genre), genre);
    tags.year = year;
    tags.track = track;
    return tags;
}

void TakeEngineTags(PlayerEngine& engine, EntryTags& tags) {
    TagInfo read = tags.ToTagInfo();
    engine.GetTagInfo(read);
    tags = read;
}

}  // namespace vl
