// How the desktop layout opens files, folders and lists: through the desktop's file dialogs,
// folders with all their sub-folders in the order of their paths, and never an emptied list
// for something that brings nothing to play.
#include <QFileDialog>
#include <QList>
#include <QStringList>
#include <QUrl>

#include "desktop/qt/desktop_window.h"
#include "engine/input/file_formats.h"
#include "engine/playable_extensions.h"
#include "platform/files.h"
#include "platform/qt/qt_paths.h"
#include "settings/player_settings.h"
#include "ui/command_line.h"
#include "ui/commands.h"

namespace vl {

namespace {

// "Audio and playlists (*.mp3 *.ogg ... *.m3u *.pls)" and all files.
QString OpenFilter(const PlayerEngine* engine) {
    std::vector<std::wstring> extensions = PlayableExtensions(engine);
    for (const std::wstring& e : ExtensionsOf({FormatPlayer::kPlaylist})) extensions.push_back(e);
    QStringList patterns;
    for (std::wstring e : extensions) {
        if (!e.empty() && e.front() == L'.') e.erase(0, 1);
        if (!e.empty()) patterns << QStringLiteral("*.") + QString::fromStdWString(e);
    }
    patterns.removeDuplicates();
    return QStringLiteral("Audio and playlists (%1);;All files (*)").arg(patterns.join(QLatin1Char(' ')));
}

QString ShortName(const std::wstring& path) {
    std::wstring trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == L'/') trimmed.pop_back();
    return QString::fromStdWString(BaseName(trimmed));
}

QUrl StartFolder(const std::wstring& lastDir) { return lastDir.empty() ? QUrl() : FileUrl(lastDir); }

}  // namespace

int DesktopWindow::TakePaths(const std::vector<std::wstring>& paths, bool replace) {
    const int before = GetEntryCount();
    // The old entries are still in the list while the new ones come: the same files may come
    // again without being taken for repeats.
    const int32_t addExisting = settings->addExisting;
    if (replace) settings->addExisting = 1;
    for (const std::wstring& path : paths) AddPath(path);
    settings->addExisting = addExisting;
    SyncPlaylistOptions();
    const int added = GetEntryCount() - before;
    if (added <= 0) {
        const QString what = paths.size() == 1 ? ShortName(paths.front()) : QStringLiteral("what was opened");
        ShowStatus(QStringLiteral("Nothing to play in %1; the playlist is kept as it was").arg(what));
        return 0;
    }
    if (replace)
        for (int i = before - 1; i >= 0; --i) DeleteEntry(i);
    RefreshPlaylistDialog();
    return added;
}

bool DesktopWindow::BrowseFiles(bool add) {
    if (dialogBusy) return false;
    dialogBusy = 1;
    // URLs, not names: the desktop's dialogs hand over names that are not UTF-8 only so.
    const QList<QUrl> files = QFileDialog::getOpenFileUrls(
        this, add ? QStringLiteral("Add Files") : QStringLiteral("Open Files"), StartFolder(settings->lastDir),
        OpenFilter(engine.get()), nullptr, QFileDialog::Options(), {QStringLiteral("file")});
    dialogBusy = 0;
    std::vector<std::wstring> paths;
    for (const QUrl& file : files)
        if (file.isLocalFile()) paths.push_back(PathOfFileUrl(file));
    if (paths.empty()) return false;
    SetText(settings->lastDir, DirName(paths.front()));
    return TakePaths(paths, !add) > 0;
}

void DesktopWindow::CmdOpenFolder() {
    if (dialogBusy) return;
    dialogBusy = 1;
    const QUrl chosen = QFileDialog::getExistingDirectoryUrl(this, QStringLiteral("Open Folder"),
                                                             StartFolder(settings->lastDir), QFileDialog::ShowDirsOnly,
                                                             {QStringLiteral("file")});
    dialogBusy = 0;
    if (!chosen.isLocalFile()) return;
    const std::wstring folder = PathOfFileUrl(chosen);
    SetText(settings->lastDir, folder);
    if (TakePaths({folder}, true) > 0) Play(0);
}

void DesktopWindow::StartPlaylist(const std::wstring& commandLine) {
    // Paths that bring nothing to play (a missing file, an empty folder) leave the saved list
    // as a start without paths has it; the status line says why.
    if (commandLine.empty() || TakePaths(ReadCommandLineRecord(BuildCommandLineRecord(commandLine)), true) <= 0)
        actions.StartPlaylist(std::wstring());
    else
        Play(0);
    // The list the program starts with is where Undo stops.
    playlist.KeepHistory(true);
}

void DesktopWindow::OnCopyData(unsigned long dwData, const std::string& bytes) {
    if (dwData != kCommandLineData) return;
    if (TakePaths(ReadCommandLineRecord(bytes), true) > 0) Play(0);
}

}  // namespace vl
