#pragma once
// Option page 181 "Lyrics": the automatic lookup (box "AutoLyrics"), the ordered list of lyrics
// providers (kind and address; Add, Remove, Up, Down) and the folder found lyrics go to when
// the music's own folder cannot take them, and where saved lyrics go (combo "LyricsSaveTo": the
// file, the song's tags or both). Done writes "AutoLyrics", "LyricsProviders", "LyricsFolder"
// and "LyricsSaveTo" at once. With the window's settings it also holds the offset of all
// songs (spin box "LyricsOffset", seconds) and "click a line to play from it" (box
// "ClickLineToPlay") and the reading of Chinese, Japanese and Korean lines in Latin letters (box
// "ShowRomanization"), which go into those settings.
#include <vector>

#include "lyrics/lyrics_providers.h"
#include "lyrics/lyrics_settings.h"
#include "settings/qt/dialog_conventions.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QTreeWidget;

namespace vl {

class LyricsProviderPage : public PropertyPage {
    Q_OBJECT
public:
    // settings: the lyrics window's, for the offset of all songs and the click on a line
    // (null: the page leaves them alone).
    explicit LyricsProviderPage(LyricsSettings* settings = nullptr);

    void OnInitDialog() override;
    void OnApply() override;

    // The list as it stands on the page.
    std::vector<LyricsProviderEntry> Providers() const;
    // Adds the provider of the kind combo and address field; false when the address is no
    // http or https address.
    bool AddFromFields();
    void RemoveCurrent();
    void MoveCurrent(int by);

private:
    void AddRow(const LyricsProviderEntry& provider);

    QCheckBox* auto_;
    QTreeWidget* list_;
    QComboBox* kind_;
    QLineEdit* address_;
    QLineEdit* folder_;
    QComboBox* saveTo_;
    LyricsSettings* settings_;
    QDoubleSpinBox* offset_ = nullptr;
    QCheckBox* clickToPlay_ = nullptr;
    QCheckBox* romanize_ = nullptr;
};

}  // namespace vl
