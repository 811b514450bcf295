#pragma once
// What the "Playlist" dialog asks of the window that holds the playlist (the main window): the
// rows to show and the playlist operations its buttons and menu run.
#include <string>

class QWidget;

namespace vl {

class PlaylistOwner {
public:
    virtual QWidget* GetHandle() = 0;
    virtual int GetEntryCount() = 0;
    virtual int GetCurrentIndex() = 0;
    virtual bool GetEntryTitle(int index, std::wstring& out) = 0;
    virtual bool BrowseFiles(bool add) = 0;
    virtual void SavePlaylistAs(QWidget* owner) = 0;
    virtual void SortPlaylist(int key) = 0;
    virtual void ShowLyricsSearch(int index) = 0;
    virtual bool Play(int index) = 0;
    virtual bool MoveUp(int index) = 0;
    virtual bool MoveDown(int index) = 0;
    virtual bool DeleteEntry(int index) = 0;

protected:
    ~PlaylistOwner() = default;
};

}  // namespace vl
