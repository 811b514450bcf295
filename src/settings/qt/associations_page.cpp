/*
 * An option page that lists file extensions, each with a check box that is ticked where the
 * extension is registered to the player's class. Rows come first from the built-in and playlist
 * formats, then from engine plug-in extensions not already listed. On apply, each row's tick is
 * compared with its registration and only the differences are registered or unregistered, after
 * which the desktop defaults are synced.
 */
#include "settings/qt/associations_page.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

#include "engine/input/file_formats.h"
#include "engine/playable_extensions.h"
#include "settings/desktop_associations.h"
#include "settings/file_types.h"
#include "settings/qt/option_pages.h"

namespace vl {

namespace {

class AssociationsPage : public PropertyPage {
public:
    explicit AssociationsPage(PlayerSettings& settings)
        : PropertyPage(177, QStringLiteral("Associations")), settings_(settings) {
        list_ = AddListWithButtons(*this, "fileTypes", {{"checkAll", "Check All"}, {"clearAll", "Clear All"}});
        // Sorting makes the rows alphabetical whatever the insertion order; OnApply walks the rows
        // by index and does not depend on their order.
        list_->setSortingEnabled(true);
        // One loop wires both buttons: each is found by object name and sets every row to its
        // state; the init-capture copies the structured binding into the lambda.
        for (auto [name, state] : {std::pair{"checkAll", Qt::Checked}, std::pair{"clearAll", Qt::Unchecked}}) {
            connect(findChild<QPushButton*>(QLatin1String(name)), &QPushButton::clicked, this, [this, state = state] {
                for (int i = 0; i < list_->count(); ++i) list_->item(i)->setCheckState(state);
            });
        }
    }

    void OnInitDialog() override {
        // Built-in and playlist extensions come first, each given the class that
        // IsPlaylistExtension picks for it.
        for (const std::wstring& extension : ExtensionsOf({FormatPlayer::kBuiltIn, FormatPlayer::kPlaylist}))
            AddRow(extension, IsPlaylistExtension(extension) ? kPlaylistClass : kAudioFileClass);
        // Plug-in extensions are added only when HasRow finds no row with the same text, ignoring
        // case.
        for (const std::wstring& extension : PluginExtensions(settings_.optionsEngine))
            if (!HasRow(extension)) AddRow(extension, kAudioFileClass);
    }

    void OnApply() override {
        for (int i = 0; i < list_->count(); ++i) {
            std::wstring extension = list_->item(i)->text().toStdWString();
            // The class is worked out again from the row's text, so it matches the one AddRow used
            // to set the first tick.
            bool playlist = IsPlaylistExtension(extension);
            const wchar_t* className = playlist ? kPlaylistClass : kAudioFileClass;
            bool ticked = list_->item(i)->checkState() == Qt::Checked;
            bool registered = IsFileTypeRegistered(extension, className);
            // Rows whose tick already matches their registration are left alone, so applying twice
            // changes nothing more.
            if (ticked && !registered)
                RegisterFileType(extension, className, playlist ? kPlaylistDescription : kAudioFileDescription,
                                 kFileTypeIconIndex);
            else if (!ticked && registered)
                UnregisterFileType(extension, className);
        }
        // The desktop opens the same types with the player exactly while they are ticked.
        SyncDesktopDefaults();
    }

private:
    bool HasRow(const std::wstring& text) const {
        for (int i = 0; i < list_->count(); ++i)
            if (list_->item(i)->text().compare(QString::fromStdWString(text), Qt::CaseInsensitive) == 0) return true;
        return false;
    }
    void AddRow(const std::wstring& extension, const wchar_t* className) {
        auto* item = new QListWidgetItem(QString::fromStdWString(extension), list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The first tick shows the current registration, so an untouched row causes no change on
        // apply.
        item->setCheckState(IsFileTypeRegistered(extension, className) ? Qt::Checked : Qt::Unchecked);
    }

    PlayerSettings& settings_;
    QListWidget* list_;
};

}  // namespace

PropertyPage* CreateAssociationsPage(PlayerSettings& settings) { return new AssociationsPage(settings); }

}  // namespace vl
