#pragma once
// The option page "Desktop Lyrics": the floating line's font and size, its colours (text, sung
// part, outline), outline width, background opacity, one or two lines, alignment and lock.
// Done writes the choices into the settings; the window applies them to the overlay at once.
#include "lyrics/lyrics_settings.h"
#include "settings/qt/dialog_conventions.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QPushButton;
class QSpinBox;

namespace vl {

inline constexpr int kDesktopLyricsPageId = 190;

class DesktopLyricsPage : public PropertyPage {
    Q_OBJECT
public:
    explicit DesktopLyricsPage(LyricsSettings& settings);

    void OnInitDialog() override;
    void OnApply() override;

private:
    QPushButton* AddColour(const QString& label, const char* name);
    static void ShowColour(QPushButton* button, int32_t rgb);

    LyricsSettings& settings_;
    QFontComboBox* font_;
    QSpinBox* size_;
    QPushButton* text_;
    QPushButton* sung_;
    QPushButton* outline_;
    QSpinBox* outlineWidth_;
    QSpinBox* opacity_;
    QComboBox* lines_;
    QComboBox* align_;
    QCheckBox* locked_;
};

}  // namespace vl
