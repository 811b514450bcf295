/*
 * Builds the "Lyrics" option page and moves its values between the widgets and storage. The
 * constructor lays out the widgets, OnInitDialog fills them from the stored values, and OnApply
 * writes them back. The provider list is edited only through Add, Remove, Up and Down, each acting
 * on the tree's current item. Providers() rebuilds the saved list by parsing every row again as
 * "kind address". The offset, click and romanization widgets exist only when the page gets a
 * settings object, and both OnInitDialog and OnApply return before touching them when it does not.
 */
#include "lyrics/qt/lyrics_provider_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cmath>

#include "lyrics/lyrics_save_place.h"
#include "lyrics/lyrics_sources.h"
#include "platform/qt/wrapping_check_box.h"
#include "platform/registry.h"
#include "settings/registry_keys.h"

namespace vl {

namespace {

// The button's object name is its own text. Auto-default is off so that a focused button never
// takes Return as the dialog's default.
QPushButton* AddButton(QHBoxLayout& row, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(text);
    button->setAutoDefault(false);
    row.addWidget(button);
    return button;
}

}  // namespace

// Page 181 of the property sheet. The widgets below the return at the null-settings check are
// never made, so offset_, clickToPlay_ and romanize_ keep their nullptr initialisers.
LyricsProviderPage::LyricsProviderPage(LyricsSettings* settings)
    : PropertyPage(181, QStringLiteral("Lyrics")), settings_(settings) {
    auto_ = new WrappingCheckBox(QStringLiteral("Look up missing lyrics"), this);
    auto_->setObjectName(QStringLiteral("AutoLyrics"));
    Body()->addWidget(auto_);

    Body()->addWidget(new QLabel(QStringLiteral("Providers, asked in this order:"), this));
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("LyricsProviders"));
    list_->setHeaderLabels({QStringLiteral("Kind"), QStringLiteral("Address")});
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list_->header()->setStretchLastSection(true);
    Body()->addWidget(list_, 1);

    auto* fields = new QHBoxLayout();
    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("Kind"));
    // Each kind's description rides on its combo item as the tooltip, which the description label
    // below reads back.
    for (const LyricsProviderKind& k : LyricsProviderKinds()) {
        kind_->addItem(QString::fromWCharArray(k.name));
        kind_->setItemData(kind_->count() - 1, QString::fromUtf8(k.description), Qt::ToolTipRole);
    }
    address_ = new QLineEdit(this);
    address_->setObjectName(QStringLiteral("Address"));
    address_->setPlaceholderText(QStringLiteral("https://..."));
    fields->addWidget(kind_);
    fields->addWidget(address_, 1);
    Body()->addLayout(fields);
    // What the chosen kind is.
    auto* about = new QLabel(this);
    about->setObjectName(QStringLiteral("KindDescription"));
    about->setWordWrap(true);
    // The label shows the tooltip text of whichever kind is current. Calling it once right away
    // fills the label before any change of index.
    auto describe = [this, about] { about->setText(kind_->currentData(Qt::ToolTipRole).toString()); };
    connect(kind_, &QComboBox::currentIndexChanged, this, describe);
    describe();
    Body()->addWidget(about);

    auto* buttons = new QHBoxLayout();
    connect(AddButton(*buttons, QStringLiteral("Add"), this), &QPushButton::clicked, this, [this] { AddFromFields(); });
    connect(AddButton(*buttons, QStringLiteral("Remove"), this), &QPushButton::clicked, this, [this] { RemoveCurrent(); });
    connect(AddButton(*buttons, QStringLiteral("Up"), this), &QPushButton::clicked, this, [this] { MoveCurrent(-1); });
    connect(AddButton(*buttons, QStringLiteral("Down"), this), &QPushButton::clicked, this, [this] { MoveCurrent(1); });
    Body()->addLayout(buttons);

    Body()->addWidget(new QLabel(QStringLiteral("Found lyrics go beside the music, else to:"), this));
    folder_ = new QLineEdit(this);
    folder_->setObjectName(QStringLiteral("LyricsFolder"));
    // While the field is empty, its placeholder shows the default folder.
    folder_->setPlaceholderText(QString::fromStdWString(DefaultLyricsFolder()));
    Body()->addWidget(folder_);

    auto* saveRow = new QHBoxLayout();
    saveRow->addWidget(new QLabel(QStringLiteral("Save lyrics to:"), this));
    saveTo_ = new QComboBox(this);
    saveTo_->setObjectName(QStringLiteral("LyricsSaveTo"));
    // In the order of LyricsSavePlace's values.
    saveTo_->addItems({QStringLiteral("the file beside the song"), QStringLiteral("the song's tags"),
                       QStringLiteral("both")});
    saveRow->addWidget(saveTo_, 1);
    Body()->addLayout(saveRow);
    // Without settings the page ends here, after the provider, folder and save-place widgets.
    if (!settings_) return;

    auto* offsetRow = new QHBoxLayout();
    auto* offsetLabel = new QLabel(QStringLiteral("Show the lyrics of all songs earlier by:"), this);
    offsetRow->addWidget(offsetLabel);
    offset_ = new QDoubleSpinBox(this);
    offset_->setObjectName(QStringLiteral("LyricsOffset"));
    offset_->setAccessibleName(offsetLabel->text());
    // Settings hold milliseconds, but the box shows seconds with two decimals, so one step is 10
    // ms and the range is the allowed offset turned into seconds.
    offset_->setRange(-kMaxLyricsOffsetMs / 1000.0, kMaxLyricsOffsetMs / 1000.0);
    offset_->setDecimals(2);
    offset_->setSingleStep(0.01);
    offset_->setSuffix(QStringLiteral(" s"));
    offset_->setToolTip(QStringLiteral("Added to each song's own offset; below 0 the lines come later"));
    offsetLabel->setBuddy(offset_);
    offsetRow->addWidget(offset_);
    offsetRow->addStretch(1);
    Body()->addLayout(offsetRow);
    clickToPlay_ = new WrappingCheckBox(QStringLiteral("Click a line to play from it"), this);
    clickToPlay_->setObjectName(QStringLiteral("ClickLineToPlay"));
    Body()->addWidget(clickToPlay_);
    romanize_ = new WrappingCheckBox(QStringLiteral("Show Chinese, Japanese and Korean lines in Latin letters"), this);
    romanize_->setObjectName(QStringLiteral("ShowRomanization"));
    Body()->addWidget(romanize_);
}

// The list is cleared first so that opening the page again does not double the rows. Each AddRow
// makes its row current, so the last provider ends up current.
void LyricsProviderPage::OnInitDialog() {
    auto_->setChecked(LoadAutoLyrics());
    list_->clear();
    for (const LyricsProviderEntry& p : LoadLyricsProviders()) AddRow(p);
    folder_->setText(QString::fromStdWString(LyricsFolderSetting()));
    // The enum's value is taken straight as the combo index, which holds only while the items keep
    // the enum's order.
    saveTo_->setCurrentIndex(static_cast<int>(LoadLyricsSavePlace()));
    if (!settings_) return;
    // Milliseconds to seconds, e.g. 250 ms shows as 0.25 s.
    offset_->setValue(settings_->lyricsOffsetMs / 1000.0);
    clickToPlay_->setChecked(settings_->ClickLineToPlay());
    romanize_->setChecked(settings_->showRomanization != 0);
}

// The folder goes straight into the settings key, trimmed. If the key cannot be created, the
// folder is simply not saved and the other values still are.
void LyricsProviderPage::OnApply() {
    SaveAutoLyrics(auto_->isChecked());
    SaveLyricsProviders(Providers());
    SaveLyricsSavePlace(static_cast<LyricsSavePlace>(saveTo_->currentIndex()));
    RegKey key;
    if (key.Create(HKEY_CURRENT_USER, kSettingsKey)) {
        key.SetString(L"LyricsFolder", folder_->text().trimmed().toStdWString());
        key.Close();
    }
    if (!settings_) return;
    // Seconds back to whole milliseconds, e.g. 0.25 s becomes 250, then bounded by
    // ClampLyricsOffset.
    settings_->lyricsOffsetMs = ClampLyricsOffset(static_cast<int32_t>(std::lround(offset_->value() * 1000.0)));
    // Left to the face until the user makes it differ from what the face has.
    if (clickToPlay_->isChecked() != settings_->ClickLineToPlay()) settings_->clickLineToPlay = clickToPlay_->isChecked() ? 1 : 0;
    settings_->showRomanization = romanize_->isChecked() ? 1 : 0;
}

// New rows go to the end and become current, so Up, Down and Remove act on them next.
void LyricsProviderPage::AddRow(const LyricsProviderEntry& provider) {
    auto* row =
        new QTreeWidgetItem(list_, {QString::fromStdWString(provider.kind), QString::fromStdWString(provider.url)});
    list_->setCurrentItem(row);
}

// Rows are read in tree order, which is the order providers are asked in. A row whose "kind
// address" text does not parse is left out of the result without notice.
std::vector<LyricsProviderEntry> LyricsProviderPage::Providers() const {
    std::vector<LyricsProviderEntry> out;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list_->topLevelItem(i);
        LyricsProviderEntry p;
        if (ParseLyricsProvider((row->text(0) + QLatin1Char(' ') + row->text(1)).toStdWString(), p)) out.push_back(p);
    }
    return out;
}

// The same "kind address" text Providers() parses is built here, so a row that is added also
// survives saving. On failure the address is focused and selected for retyping. On success only
// the address is cleared and the kind stays.
bool LyricsProviderPage::AddFromFields() {
    LyricsProviderEntry p;
    if (!ParseLyricsProvider((kind_->currentText() + QLatin1Char(' ') + address_->text()).toStdWString(), p)) {
        address_->setFocus();
        address_->selectAll();
        return false;
    }
    AddRow(p);
    address_->clear();
    return true;
}

void LyricsProviderPage::RemoveCurrent() {
    // With no current item the index is -1 and nothing happens. takeTopLevelItem hands the item
    // over, so it is deleted here.
    int row = list_->indexOfTopLevelItem(list_->currentItem());
    if (row >= 0) delete list_->takeTopLevelItem(row);
}

// -1 moves up and 1 moves down. With three rows, row 0 by -1 gives -1 and row 2 by 1 gives 3, and
// both return. The item is taken out and put back, then made current again so it stays chosen.
void LyricsProviderPage::MoveCurrent(int by) {
    int row = list_->indexOfTopLevelItem(list_->currentItem());
    int to = row + by;
    if (row < 0 || to < 0 || to >= list_->topLevelItemCount()) return;
    QTreeWidgetItem* item = list_->takeTopLevelItem(row);
    list_->insertTopLevelItem(to, item);
    list_->setCurrentItem(item);
}

}  // namespace vl
