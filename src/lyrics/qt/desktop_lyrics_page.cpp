/*
 * Builds the Desktop Lyrics option page and copies the desktop lyrics settings into its controls
 * and back. The constructor lays out, top to bottom, a form for font and size, one small form per
 * colour, a second form for outline, background, lines and alignment, then the lock check box.
 * Each colour button keeps its colour as a 24-bit value in its own "rgb" property. OnInitDialog
 * shows the stored values and OnApply reads the controls and the button properties back into the
 * settings.
 */
#include "lyrics/qt/desktop_lyrics_page.h"
#include "platform/qt/wrapping_check_box.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

namespace vl {

// The spin boxes cap the values written back: size 6 to 200 pt, outline width 0 to 20, background
// 0 to 100 %.
DesktopLyricsPage::DesktopLyricsPage(LyricsSettings& settings)
    : PropertyPage(kDesktopLyricsPageId, QStringLiteral("Desktop Lyrics")), settings_(settings) {
    auto* form = new QFormLayout();
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    font_ = new QFontComboBox(this);
    font_->setObjectName(QStringLiteral("font"));
    form->addRow(QStringLiteral("Font:"), font_);
    size_ = new QSpinBox(this);
    size_->setObjectName(QStringLiteral("size"));
    size_->setRange(6, 200);
    size_->setSuffix(QStringLiteral(" pt"));
    form->addRow(QStringLiteral("Size:"), size_);
    Body()->addLayout(form);
    // Each AddColour call appends its own form layout, so the three colour rows sit between the
    // two forms.
    text_ = AddColour(QStringLiteral("Text colour:"), "textColor");
    sung_ = AddColour(QStringLiteral("Sung colour:"), "sungColor");
    outline_ = AddColour(QStringLiteral("Outline colour:"), "outlineColor");
    auto* more = new QFormLayout();
    more->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    outlineWidth_ = new QSpinBox(this);
    outlineWidth_->setObjectName(QStringLiteral("outlineWidth"));
    outlineWidth_->setRange(0, 20);
    more->addRow(QStringLiteral("Outline width:"), outlineWidth_);
    opacity_ = new QSpinBox(this);
    opacity_->setObjectName(QStringLiteral("opacity"));
    opacity_->setRange(0, 100);
    opacity_->setSuffix(QStringLiteral(" %"));
    more->addRow(QStringLiteral("Background:"), opacity_);
    lines_ = new QComboBox(this);
    lines_->setObjectName(QStringLiteral("lines"));
    lines_->addItems({QStringLiteral("One line"), QStringLiteral("Two lines")});
    more->addRow(QStringLiteral("Lines:"), lines_);
    align_ = new QComboBox(this);
    align_->setObjectName(QStringLiteral("alignment"));
    align_->addItems({QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right")});
    more->addRow(QStringLiteral("Alignment:"), align_);
    Body()->addLayout(more);
    locked_ = new WrappingCheckBox(QStringLiteral("Locked (clicks pass through)"), this);
    locked_->setObjectName(QStringLiteral("locked"));
    Body()->addWidget(locked_);
    Body()->addStretch();
}

QPushButton* DesktopLyricsPage::AddColour(const QString& label, const char* name) {
    auto* form = new QFormLayout();
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto* button = new QPushButton(this);
    button->setObjectName(QString::fromLatin1(name));
    // The button is captured so the lambda reads and updates that button's own "rgb" property.
    connect(button, &QPushButton::clicked, this, [this, button] {
        const QColor chosen = QColorDialog::getColor(QColor::fromRgb(button->property("rgb").toUInt()), this);
        // A cancelled dialog gives an invalid colour and leaves the button as it was; the mask
        // drops the alpha so only the 24-bit value is kept.
        if (chosen.isValid()) ShowColour(button, static_cast<int32_t>(chosen.rgb() & 0xFFFFFF));
    });
    form->addRow(label, button);
    Body()->addLayout(form);
    return button;
}

// The button's background shows the colour, with black text on light colours and white on dark;
// for 0xFFFF00 the text reads "#ffff00", its lightness is 255, above 128, so the text is black.
void DesktopLyricsPage::ShowColour(QPushButton* button, int32_t rgb) {
    button->setProperty("rgb", static_cast<uint32_t>(rgb));
    const QColor c = QColor::fromRgb(static_cast<QRgb>(rgb));
    button->setText(c.name());
    button->setStyleSheet(QStringLiteral("background-color: %1; color: %2").arg(c.name(), c.lightness() > 128 ? "black" : "white"));
}

void DesktopLyricsPage::OnInitDialog() {
    const DesktopLyricsSettings& s = settings_.desktopLyrics;
    // An empty family leaves the combo box on whatever font it already shows, and OnApply then
    // stores that font's family.
    if (!s.fontFamily.empty()) font_->setCurrentFont(QFont(QString::fromStdWString(s.fontFamily)));
    size_->setValue(s.fontSize);
    ShowColour(text_, s.textColor);
    ShowColour(sung_, s.sungColor);
    ShowColour(outline_, s.outlineColor);
    outlineWidth_->setValue(s.outlineWidth);
    opacity_->setValue(s.backgroundOpacity);
    // One or two lines map to the indices 0 and 1.
    lines_->setCurrentIndex(s.lines - 1);
    // The alignment value is used as the index directly: 0 Left, 1 Centre, 2 Right.
    align_->setCurrentIndex(s.alignment);
    locked_->setChecked(s.locked != 0);
}

void DesktopLyricsPage::OnApply() {
    DesktopLyricsSettings& s = settings_.desktopLyrics;
    s.fontFamily = font_->currentFont().family().toStdWString();
    s.fontSize = size_->value();
    s.textColor = static_cast<int32_t>(text_->property("rgb").toUInt());
    s.sungColor = static_cast<int32_t>(sung_->property("rgb").toUInt());
    s.outlineColor = static_cast<int32_t>(outline_->property("rgb").toUInt());
    s.outlineWidth = outlineWidth_->value();
    s.backgroundOpacity = opacity_->value();
    // The inverse of the mapping in OnInitDialog: index 0 stores 1 line, index 1 stores 2.
    s.lines = lines_->currentIndex() + 1;
    s.alignment = align_->currentIndex();
    s.locked = locked_->isChecked() ? 1 : 0;
}

}  // namespace vl
