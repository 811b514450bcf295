/*
 * Holds the lyrics device's option pages and registers them by page id. The Display page binds an
 * auto-turn-off delay list and three check boxes to LyricsSettings. The Buttons page maps hardware
 * keys to functions: the user picks a function, then presses a key, which an application-wide
 * event filter catches while the page is active. rows_ holds the mappings in the same order as the
 * tree's top-level items, so one index addresses both. Apply rewrites the settings' key map from
 * rows_. Capture is switched off when the page is left, cancelled or destroyed.
 */
#include "lyrics/qt/lyrics_option_pages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cwchar>
#include <iterator>

#include "lyrics/hardware_buttons.h"
#include "lyrics/qt/desktop_lyrics_page.h"
#include "lyrics/qt/device_keys.h"
#include "lyrics/qt/lyrics_provider_page.h"
#include "platform/qt/wrapping_check_box.h"
#include "settings/qt/option_pages.h"
#include "ui/string_table.h"

namespace vl {

namespace {

QString Text(int id) { return QString::fromWCharArray(GetString(id)); }

// The name of the first button of the table with that key, modifiers ignored.
QString KeyName(int keyCode) {
    // Keys not in the hardware button table get a name built from their code number.
    if (const HardwareButton* button = FindHardwareButton(keyCode)) return Text(button->nameId);
    wchar_t text[32];
    std::swprintf(text, 32, L"0x%dX", keyCode);
    return QString::fromWCharArray(text);
}

// ---------------------------------------------------------------- Display

constexpr int kDelays[] = {0, 5, 10, 15, 20, 30, 60, 90, 120, 180, 300};  // seconds; 0 = never

// Every page here is handed settings that are taken to be LyricsSettings.
LyricsSettings& Lyrics(PlayerSettings& s) { return static_cast<LyricsSettings&>(s); }

// Each binding gives the box's object name, its label, and the settings field that ShowBoxes fills
// it from and ReadBoxes writes it to.
const BoxBinding kDisplayBoxes[] = {
    {"enableOnBattery", "Enable at battery use", [](PlayerSettings& s) -> int32_t& { return Lyrics(s).dispEnableBattery; }},
    {"autoTurnOn", "Auto turn on ", [](PlayerSettings& s) -> int32_t& { return Lyrics(s).dispAutoOn; }},
    {"autoBacklight", "Auto turn on backlight", [](PlayerSettings& s) -> int32_t& { return Lyrics(s).alwaysTurnOnBacklight; }},
};

class DisplayPage : public PropertyPage {
public:
    explicit DisplayPage(LyricsSettings& settings) : PropertyPage(180, QStringLiteral("Display")), settings_(settings) {
        auto* row = new QHBoxLayout();
        row->addWidget(new QLabel(QStringLiteral("Auto turn off :"), this));
        delay_ = new QComboBox(this);
        delay_->setObjectName(QStringLiteral("autoTurnOff"));
        row->addWidget(delay_, 1);
        Body()->addLayout(row);
        AddBoxes(*this, kDisplayBoxes);
        Body()->addStretch();
    }
    void OnInitDialog() override {
        // Each entry stores its seconds as item data, so OnApply reads the value rather than the
        // index; for example, 30 s sits at index 5 with data 30.
        for (int seconds : kDelays) {
            wchar_t text[32];
            std::swprintf(text, 32, GetString(40086), seconds);
            delay_->addItem(seconds == 0 ? Text(40084) : QString::fromWCharArray(text), seconds);
        }
        // findData gives -1 when the saved delay is not one of kDelays, which leaves the list with
        // no selection.
        delay_->setCurrentIndex(delay_->findData(settings_.dispAutoOff));
        ShowBoxes(*this, kDisplayBoxes, settings_);
    }
    void OnApply() override {
        // With no delay selected, Apply changes nothing, the check boxes included.
        if (delay_->currentIndex() < 0) return;
        settings_.dispAutoOff = delay_->currentData().toInt();
        ReadBoxes(*this, kDisplayBoxes, settings_);
        // The backlight callback, when set, is told only after the new value is stored.
        if (settings_.setBacklightRequirement) settings_.setBacklightRequirement(settings_.alwaysTurnOnBacklight != 0);
    }

private:
    LyricsSettings& settings_;
    QComboBox* delay_;
};

template <class Page>
PropertyPage* Create(PlayerSettings& settings) {
    return new Page(Lyrics(settings));
}

}  // namespace

// Page kinds are keyed by the same ids the pages pass to PropertyPage, 179 for Buttons and 180 for
// Display.
LyricsSettingsDialogsQt::LyricsSettingsDialogsQt() {
    AddPageKind(179, Create<ButtonsPage>, true);
    AddPageKind(180, Create<DisplayPage>, true);
    AddPageKind(181, [](PlayerSettings& s) -> PropertyPage* {
        return new LyricsProviderPage(static_cast<LyricsSettings*>(&s));
    });
    AddPageKind(kDesktopLyricsPageId, Create<DesktopLyricsPage>);
}

// ---------------------------------------------------------------- Buttons

ButtonsPage::ButtonsPage(LyricsSettings& settings) : PropertyPage(179, QStringLiteral("Buttons")), settings_(settings) {
    Body()->addWidget(new QLabel(QStringLiteral("1. Select Function"), this));
    functions_ = new QComboBox(this);
    functions_->setObjectName(QStringLiteral("buttonFunction"));
    Body()->addWidget(functions_);
    Body()->addWidget(new QLabel(QStringLiteral("2. Press Hardware Button"), this));
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("buttonMap"));
    list_->setColumnCount(2);
    list_->setHeaderLabels({Text(40080), Text(40081)});
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->header()->setSectionResizeMode(QHeaderView::Stretch);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    Body()->addWidget(list_, 1);
    releaseKeyMap_ = new WrappingCheckBox(QStringLiteral("Un-map buttons during background play"), this);
    releaseKeyMap_->setObjectName(QStringLiteral("unmapInBackground"));
    Body()->addWidget(releaseKeyMap_);
    // Only the first selected row is removed, and only when "Un-map" is picked; its tree index is
    // also its index in rows_.
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* unmap = menu.addAction(QStringLiteral("Un-map"));
        if (menu.exec(list_->viewport()->mapToGlobal(at)) != unmap) return;
        QList<QTreeWidgetItem*> selected = list_->selectedItems();
        if (!selected.isEmpty()) DeleteRow(list_->indexOfTopLevelItem(selected.front()));
    });
}

// Removes the application-wide filter so it cannot outlast the page.
ButtonsPage::~ButtonsPage() { SetCapture(false); }

void ButtonsPage::OnInitDialog() {
    // Entry 0 is the prompt, with data 0; while it is selected, OnHotKey maps nothing.
    functions_->addItem(Text(kSelectFunctionText), 0);
    for (int command : kButtonFunctions) functions_->addItem(Text(command), command);
    functions_->setCurrentIndex(0);
    // Rows are loaded through AddRow, so saved mappings with the same modifiers and key collapse
    // into one row.
    for (int i = 0; i < settings_.keyMap.GetCount(); ++i)
        if (const KeyMapping* mapping = settings_.GetKeyMapping(i)) AddRow(*mapping);
    releaseKeyMap_->setChecked(settings_.releaseKeyMap == 1);
}

void ButtonsPage::OnSetActive() { SetCapture(true); }

void ButtonsPage::OnKillActive() { SetCapture(false); }

void ButtonsPage::OnApply() {
    // The key map is rebuilt entirely from the rows, and the page's rows are emptied afterwards.
    settings_.ClearKeyMap();
    for (const KeyMapping& mapping : rows_) settings_.AddKeyMapping(mapping);
    settings_.releaseKeyMap = releaseKeyMap_->isChecked() ? 1 : 0;
    list_->clear();
    rows_.clear();
}

void ButtonsPage::OnQueryCancel() {
    list_->clear();
    rows_.clear();
    SetCapture(false);
}

void ButtonsPage::SetCapture(bool on) {
    // The flag pairs each install with one removal, whatever order activation, deactivation and
    // destruction come in.
    if (on == capturing_) return;
    capturing_ = on;
    if (on) qApp->installEventFilter(this);
    else qApp->removeEventFilter(this);
}

bool ButtonsPage::eventFilter(QObject* watched, QEvent* event) {
    // Only presses inside the sheet: another window keeps its keys.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != window())
        return false;
    DeviceKey key;
    // A press that converts to a device key is consumed, so the focused widget never sees it; any
    // other press passes on.
    if (!DeviceKeyFromEvent(static_cast<QKeyEvent&>(*event), key)) return false;
    OnHotKey(key.modifiers, key.keyCode);
    return true;
}

void ButtonsPage::OnHotKey(int modifiers, int keyCode) {
    int command = functions_->currentIndex() > 0 ? functions_->currentData().toInt() : 0;
    // Un-map removes the first row with that key code, whatever its modifiers.
    if (command == kUnmapCommand) {
        for (size_t i = 0; i < rows_.size(); ++i) {
            if (rows_[i].keyCode != keyCode) continue;
            DeleteRow(static_cast<int>(i));
            break;
        }
    } else if (command != 0) {
        AddRow(KeyMapping{VirtFlagsFromModifiers(modifiers), static_cast<uint16_t>(keyCode), static_cast<uint16_t>(command)});
    }
    // The list goes back to the prompt, so every mapping needs a fresh choice of function.
    functions_->setCurrentIndex(0);
}

void ButtonsPage::AddRow(const KeyMapping& mapping) {
    // Rows match on modifier flags and key code together. Pressing the same key again with another
    // function replaces that row's function in place, while the same key with other modifiers gets
    // a new row.
    int row = 0;
    while (row < static_cast<int>(rows_.size()) &&
           (rows_[row].virtFlags != mapping.virtFlags || rows_[row].keyCode != mapping.keyCode))
        ++row;
    QTreeWidgetItem* item;
    if (row < static_cast<int>(rows_.size())) {
        rows_[row].command = mapping.command;
        item = list_->topLevelItem(row);
    } else {
        rows_.push_back(mapping);
        item = new QTreeWidgetItem(list_, {KeyName(mapping.keyCode), QString()});
    }
    item->setText(1, Text(mapping.command));
    list_->setCurrentItem(item);
    list_->setFocus();
    list_->scrollToItem(item);
}

void ButtonsPage::DeleteRow(int row) {
    // Out-of-range rows are ignored; the tree item at the same index goes too, which keeps the
    // tree and rows_ aligned.
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    rows_.erase(rows_.begin() + row);
    delete list_->takeTopLevelItem(row);
}

}  // namespace vl
