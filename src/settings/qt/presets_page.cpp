/*
 * Implements the effects sheet's Presets page and its save dialog. The page lists the preset names
 * found by ListPresets. Load, Save and Delete act on the first selected row, by button,
 * double-click or key. Save resets the shared context's flags and name, lets SavePresetsDialog
 * fill them, then writes the file and selects its row. The dialog and SaveFlag agree on the box
 * order: box 0 is the equalizer and box n is the effect at kEffects[n - 1].
 */
#include "settings/qt/presets_page.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "engine/effects/effect.h"
#include "platform/files.h"
#include "settings/qt/option_pages.h"

namespace vl {

namespace {

// The boxes of "Save Presets": the equalizer's, then each effect's in the table's order.
int& SaveFlag(PresetFlags& flags, int box) {
    // Example: box 2 maps to saveEffect at the kind of kEffects[1], so the box order follows the
    // table, not the kind numbers.
    return box == 0 ? flags.saveEqualizer : flags.saveEffect[kEffects[box - 1]->kind];
}

class PresetsPage : public PropertyPage {
public:
    explicit PresetsPage(EffectsSheetContext& context)
        : PropertyPage(140, QStringLiteral("Presets")), context_(context) {
        list_ = AddListWithButtons(*this, "presets", {{"load", "Load"}, {"save", "Save..."}, {"delete", "Delete"}});
        // The button created just above under the name "delete"; it is enabled only while the list
        // has a selection.
        delete_ = findChild<QPushButton*>(QStringLiteral("delete"));
        list_->installEventFilter(this);
        connect(list_, &QListWidget::itemSelectionChanged, this,
                [this] { delete_->setEnabled(!list_->selectedItems().isEmpty()); });
        connect(list_, &QListWidget::itemDoubleClicked, this, &PresetsPage::Load);
        connect(findChild<QPushButton*>(QStringLiteral("load")), &QPushButton::clicked, this, &PresetsPage::Load);
        connect(findChild<QPushButton*>(QStringLiteral("save")), &QPushButton::clicked, this, &PresetsPage::Save);
        connect(delete_, &QPushButton::clicked, this, &PresetsPage::Delete);
    }

    void OnInitDialog() override {
        for (const std::wstring& name : ListPresets()) list_->addItem(QString::fromStdWString(name));
        // No row is selected after filling, so Delete starts disabled.
        delete_->setEnabled(false);
    }

protected:
    // Enter loads and Delete deletes in the list; neither reaches the sheet (Enter would close it).
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == list_ && event->type() == QEvent::KeyPress) {
            int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Load();
                return true;
            }
            if (key == Qt::Key_Delete) {
                Delete();
                return true;
            }
        }
        return PropertyPage::eventFilter(watched, event);
    }

private:
    // Returns the lowest-indexed selected row, or null when nothing is selected.
    QListWidgetItem* FirstSelected() const {
        for (int i = 0; i < list_->count(); ++i)
            if (list_->item(i)->isSelected()) return list_->item(i);
        return nullptr;
    }

    void Load() {
        QListWidgetItem* item = FirstSelected();
        std::wstring path;
        // Nothing happens without a selection, or when no path can be built from the name.
        if (item && BuildPresetPath(item->text().toStdWString(), path)) ReadPreset(context_, path);
    }

    // No confirmation; the row stays when the file cannot be deleted.
    void Delete() {
        QListWidgetItem* item = FirstSelected();
        if (item && DeletePreset(item->text().toStdWString())) delete item;
    }

    void Save() {
        // The shared context is reset first, so the dialog opens with default flags and with the
        // first selected name, or an empty one.
        context_.flags = PresetFlags{};
        context_.presetName.clear();
        if (QListWidgetItem* item = FirstSelected()) context_.presetName = item->text().toStdWString();
        SavePresetsDialog dialog(context_, this);
        if (dialog.exec() != QDialog::Accepted) return;
        std::wstring path;
        if (!BuildPresetPath(context_.presetName, path)) return;
        WritePreset(context_, path, context_.flags);
        // A row is added only when the file exists after writing; a failed write leaves the list
        // as it was.
        if (!FileExists(path)) return;
        QString name = QString::fromStdWString(context_.presetName);
        QListWidgetItem* row = nullptr;
        for (int i = 0; i < list_->count() && !row; ++i)
            if (list_->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) row = list_->item(i);
        if (!row) {
            row = new QListWidgetItem(name);
            list_->addItem(row);
        }
        // Only the saved row ends up selected, which also enables Delete through the selection
        // signal.
        list_->clearSelection();
        list_->setCurrentItem(row);
        row->setSelected(true);
        list_->setFocus();
    }

    EffectsSheetContext& context_;
    QListWidget* list_;
    QPushButton* delete_;
};

}  // namespace

PropertyPage* CreatePresetsPage(EffectsSheetContext& context) { return new PresetsPage(context); }

SavePresetsDialog::SavePresetsDialog(EffectsSheetContext& context, QWidget* owner)
    : DeviceDialog(142, QStringLiteral("Save Presets"), kDoneAndCancel, owner), context_(context) {
    Body()->addWidget(new QLabel(QStringLiteral("Name :"), this));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("presetName"));
    std::wstring folder;
    EnsurePresetFolder(folder);
    // A negative limit for the folder is clamped to 0.
    name_->setMaxLength(std::max(0, PresetNameLimit(folder)));
    name_->setText(QString::fromStdWString(context_.presetName));
    Body()->addWidget(name_);
    // There is one more box than kEffects has entries: index 0 is the equalizer.
    for (int i = 0; i <= static_cast<int>(kEffects.size()); ++i) {
        const bool eq = i == 0;
        auto* box = new QCheckBox(QString::fromUtf8(eq ? "Equalizer" : kEffects[i - 1]->label), this);
        box->setObjectName(RowControlName(eq ? "equalizer" : kEffects[i - 1]->name, "Enabled"));
        box->setChecked(SaveFlag(context_.flags, i) != 0);
        Body()->addWidget(box);
        boxes_.push_back(box);
    }
    Body()->addStretch();
}

void SavePresetsDialog::accept() {
    std::wstring name = name_->text().toStdWString();
    // A name that could not be a file name of the preset folder is answered by selecting it.
    if (!IsValidPresetName(name)) {
        name_->selectAll();
        name_->setFocus();
        return;
    }
    // The flags are stored only after the name passes, so a refused name leaves the context
    // untouched. Each box stores 1 or 0.
    for (int i = 0; i <= static_cast<int>(kEffects.size()); ++i) SaveFlag(context_.flags, i) = boxes_[i]->isChecked() ? 1 : 0;
    context_.presetName = name;
    DeviceDialog::accept();
}

}  // namespace vl
