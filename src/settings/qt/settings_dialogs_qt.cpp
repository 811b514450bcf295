/*
 * Implements the Qt settings dialogs: the sleep timer dialog and a registry of option page kinds
 * from which the handheld option sheet or the desktop Preferences are built. The registry maps a
 * dialog id to a page factory. The settings report which pages to show, each with a parameter that
 * is passed to its factory. ShowOptions picks Preferences or the sheet by DesktopDialogs and runs
 * it modally; ShowSleepTimer and ShowOpenUrl run their dialogs and report how they closed.
 */
#include "settings/qt/settings_dialogs_qt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/wrapping_check_box.h"
#include "settings/qt/open_url_dialog.h"
#include "settings/qt/option_pages.h"
#include "settings/qt/preferences_dialog.h"

namespace vl {

namespace {
// These bound the number edit's spin rule; accept itself refuses values below kMinutesMin.
constexpr int kMinutesMax = 999;
constexpr int kMinutesMin = 1;
}  // namespace

SleepTimerDialog::SleepTimerDialog(PlayerSettings& settings, QWidget* owner)
    : DeviceDialog(155, QStringLiteral("Sleep timer"), kDoneAndCancel, owner), settings_(settings) {
    QVBoxLayout* layout = Body();
    sleepTimer_ = new WrappingCheckBox(QStringLiteral("Sleep timer"), this);
    sleepTimer_->setObjectName(QStringLiteral("sleepTimerOn"));
    layout->addWidget(sleepTimer_);

    auto* row = new QHBoxLayout();
    minutes_ = AddNumberEdit(*this, *row, QStringLiteral("minutes"), QStringLiteral("minutesSpin"), 3,
                             SpinRule{1, kMinutesMin, kMinutesMax});
    minutes_->setText(QString::number(settings_.sleepMinutes));
    // The spin control that AddNumberEdit made under the name "minutesSpin"; it is locked and
    // unlocked together with the edit.
    spin_ = findChild<QWidget*>(QStringLiteral("minutesSpin"));
    row->addWidget(new QLabel(QStringLiteral("minutes"), this));
    row->addStretch();
    layout->addLayout(row);

    // What the switch-off does on this computer: the lyrics window suspends it.
    powerOff_ = new WrappingCheckBox(QStringLiteral("Power off (suspend the computer)"), this);
    powerOff_->setObjectName(QStringLiteral("powerOff"));
    powerOff_->setChecked(settings_.sleepPowerOff == 1);
    layout->addWidget(powerOff_);
    // In the desktop layout the combo replaces the power-off box. The box is still created and
    // only hidden, because EnableEditing sets it.
    if (DesktopDialogs()) {
        powerOff_->hide();
        auto* endRow = new QHBoxLayout();
        endRow->addWidget(new QLabel(QStringLiteral("When the time is up:"), this));
        endAction_ = new QComboBox(this);
        endAction_->setObjectName(QStringLiteral("sleepEnd"));
        endAction_->addItem(QStringLiteral("Stop playback"), 0);
        endAction_->addItem(QStringLiteral("Stop and quit Versolune"), kSleepQuits);
        endAction_->addItem(QStringLiteral("Stop and suspend the computer"), 1);
        // findData gives -1 when no item carries the stored value; that falls back to the first
        // item, "Stop playback".
        endAction_->setCurrentIndex(std::max(0, endAction_->findData(settings_.sleepPowerOff)));
        endRow->addWidget(endAction_, 1);
        layout->addLayout(endRow);
    } else {
        layout->addStretch();
    }
    connect(sleepTimer_, &QCheckBox::clicked, this, &SleepTimerDialog::OnSleepTimerClicked);

    // A running timer is locked until "Sleep timer" is clicked.
    bool running = settings_.sleepElapsed != -1;
    sleepTimer_->setChecked(running);
    EnableEditing(!running);
}

void SleepTimerDialog::EnableEditing(bool enable) {
    minutes_->setEnabled(enable);
    spin_->setEnabled(enable);
    powerOff_->setEnabled(enable);
    if (endAction_) endAction_->setEnabled(enable);
    DoneButton()->setEnabled(enable);
}

void SleepTimerDialog::OnSleepTimerClicked() {
    // The first click in either direction unlocks editing; nothing here locks it again.
    if (!minutes_->isEnabled()) EnableEditing(true);
}

void SleepTimerDialog::accept() {
    // Return in the edit reaches here too; a locked dialog only closes with Cancel.
    if (!minutes_->isEnabled()) return;
    long minutes = EditNumber(*minutes_);
    // No time, or a negative one that would end playback at the next tick, is refused.
    if (minutes < kMinutesMin) {
        minutes_->setFocus();
        return;
    }
    settings_.sleepMinutes = static_cast<int32_t>(minutes);
    // A checked box restarts the count from 0; an unchecked one stores -1, the no-timer value.
    settings_.sleepElapsed = sleepTimer_->isChecked() ? 0 : -1;
    // On the desktop the chosen item's data (0, kSleepQuits or 1) is stored; elsewhere the box
    // gives 1 or 0.
    settings_.sleepPowerOff = endAction_ ? endAction_->currentData().toInt() : powerOff_->isChecked() ? 1 : 0;
    QDialog::accept();
}

SettingsDialogsQt::SettingsDialogsQt() {
    for (const OptionPageKind& kind : kBaseOptionPages) AddPageKind(kind.dialogId, kind.create);
}

void SettingsDialogsQt::AddPageKind(int dialogId, OptionPageFactory factory, bool handheldOnly) {
    // Registering the same id a second time replaces the first registration.
    pageKinds_[dialogId] = PageKind{std::move(factory), handheldOnly};
}

PropertySheet* SettingsDialogsQt::CreateOptionSheet(PlayerSettings& settings, QWidget* owner) {
    std::vector<OptionPage> pages;
    // With no option pages there is no sheet, and callers get null.
    if (settings.GetOptionPages(pages) <= 0) return nullptr;
    auto* sheet = new PropertySheet(0, owner);
    // The sheet draws no caption of its own (string 40013 is empty; each page's title line
    // names the page); a desktop's title bar names the sheet, not the program.
    sheet->setWindowTitle(QStringLiteral("Options"));
    for (const OptionPage& page : pages) {
        auto kind = pageKinds_.find(page.dialogId);
        // Pages whose id has no registered kind, or that carry no parameter, are left out.
        // Handheld-only kinds are kept here.
        if (kind != pageKinds_.end() && page.parameter) sheet->AddPage(kind->second.create(*page.parameter));
    }
    return sheet;
}

PreferencesDialog* SettingsDialogsQt::CreatePreferences(PlayerSettings& settings, QWidget* owner) {
    std::vector<OptionPage> pages;
    settings.GetOptionPages(pages);
    auto* dialog = new PreferencesDialog(owner);
    for (const OptionPage& page : pages) {
        auto kind = pageKinds_.find(page.dialogId);
        // Besides unknown ids and missing parameters, handheld-only kinds are left out of
        // Preferences.
        if (kind == pageKinds_.end() || !page.parameter || kind->second.handheldOnly) continue;
        // The factory runs twice with the same parameter: once for the shown page and once for the
        // twin that undoes an Apply on Cancel.
        dialog->AddPage(kind->second.create(*page.parameter), kind->second.create(*page.parameter));
    }
    return dialog;
}

void SettingsDialogsQt::ShowOptions(PlayerSettings& settings, void* owner, PlayerEngine*) {
    if (DesktopDialogs()) {
        // The dialog is deleted when exec returns.
        std::unique_ptr<PreferencesDialog> preferences(CreatePreferences(settings, static_cast<QWidget*>(owner)));
        preferences->exec();
        return;
    }
    std::unique_ptr<PropertySheet> sheet(CreateOptionSheet(settings, static_cast<QWidget*>(owner)));
    // A missing sheet, or one in which every page was skipped, is not shown.
    if (!sheet || sheet->PageCount() == 0) return;
    sheet->exec();
}

bool SettingsDialogsQt::ShowSleepTimer(PlayerSettings& settings, void* owner) {
    SleepTimerDialog dialog(settings, static_cast<QWidget*>(owner));
    // True only when the dialog closed through accept, which writes the settings.
    return dialog.exec() == QDialog::Accepted;
}

int SettingsDialogsQt::ShowOpenUrl(PlayerSettings&, void* owner, std::wstring& url) {
    OpenUrlDialog dialog(static_cast<QWidget*>(owner));
    // Cancel returns 2 and leaves url unchanged; an accepted dialog returns 1 with the entered
    // address.
    if (dialog.exec() != QDialog::Accepted) return 2;
    url = dialog.Url();
    return 1;
}

}  // namespace vl
