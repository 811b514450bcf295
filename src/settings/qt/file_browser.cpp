/*
 * A modal file picker: a folder tree filled lazily above a checkable file list. Choosing a folder
 * lists its files, optionally including sub-folders, and Done copies the paths of the checked rows
 * into the request. Tree children are read on expansion and deleted on collapse, so the tree
 * follows the disk. The last listed folder and the hidden-folder switch are kept process-wide, so
 * the next dialog in the run opens where this one left off.
 */
#include "settings/qt/file_browser.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/files.h"
#include "platform/qt/app_icon.h"
#include "platform/qt/qt_paths.h"
#include "platform/qt/wait_cursor.h"
#include "platform/screen_profile.h"
#include "platform/text.h"
#include "settings/browse_folder.h"
#include "settings/qt/dialog_conventions.h"
#include "ui/string_table.h"

namespace vl {

namespace {

// Each item keeps its full path here, in column 0; the root keeps an empty path.
constexpr int kPathRole = Qt::UserRole;

// The folder listed last in this run; unset until the first listing.
std::wstring g_lastFolder;
// Kept apart from g_lastFolder because listing the root stores an empty folder; after that, the
// next dialog opens at the root and not at StartFolder.
bool g_listedOnce = false;
// Whether the tree lists hidden folders (after the others), for the rest of the run.
bool g_showHidden = false;

// True when any non-empty component between slashes is a hidden name according to IsHiddenName.
bool HasHiddenPart(const std::wstring& path) {
    for (const QString& part : QString::fromStdWString(path).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (IsHiddenName(part.toStdWString())) return true;
    return false;
}

// The writable music folder when it is known and is a directory, else the home folder.
std::wstring StartFolder() {
    QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (!music.isEmpty() && IsDirectory(music.toStdWString())) return music.toStdWString();
    return QDir::homePath().toStdWString();
}

QString Text(int id) { return QString::fromWCharArray(GetString(id)); }

class FileBrowserDialog : public DeviceDialog {
public:
    FileBrowserDialog(FileBrowserRequest& request, QWidget* owner)
        : DeviceDialog(164, QStringLiteral("Find..."), kDoneAndCancel, owner), request_(request) {
        QVBoxLayout* layout = Body();

        tree_ = new QTreeWidget(this);
        tree_->setObjectName(QStringLiteral("FolderTree"));
        tree_->setHeaderHidden(true);
        tree_->setRootIsDecorated(true);
        // Icons scale with horizontal dpi: 96 gives 16 pixels, 192 gives 32.
        int icon = (GetScreenProfile().dpiX + 3) * 16 / 96;
        tree_->setIconSize(QSize(icon, icon));
        tree_->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
            QMenu menu(this);
            QAction* hidden = menu.addAction(QStringLiteral("Show Hidden Folders"));
            hidden->setObjectName(QStringLiteral("ShowHiddenFolders"));
            hidden->setCheckable(true);
            hidden->setChecked(showHidden_);
            // The action is checked when hidden folders are shown; choosing it flips the setting
            // and rebuilds the tree.
            if (menu.exec(tree_->viewport()->mapToGlobal(point)) == hidden) SetShowHidden(!showHidden_);
        });
        layout->addWidget(tree_, 1);

        list_ = new QTreeWidget(this);
        list_->setObjectName(QStringLiteral("FileList"));
        list_->setRootIsDecorated(false);
        list_->setColumnCount(2);
        list_->setHeaderLabels({Text(40107), Text(40109)});
        // Selection only highlights rows; the results come from the check boxes.
        list_->setSelectionMode(request_.multiSelect ? QAbstractItemView::ExtendedSelection
                                                     : QAbstractItemView::SingleSelection);
        list_->setSelectionBehavior(QAbstractItemView::SelectRows);
        list_->header()->setStretchLastSection(false);
        list_->header()->setSectionResizeMode(QHeaderView::Fixed);
        layout->addWidget(list_, 1);

        auto* bottom = new QHBoxLayout();
        subfolders_ = new QCheckBox(QStringLiteral("Include sub-folders"), this);
        subfolders_->setObjectName(QStringLiteral("subfolders"));
        bottom->addWidget(subfolders_);
        bottom->addStretch();
        QPushButton* selectAll = AddButton(*this, QStringLiteral("selectAll"), QStringLiteral("Select All"));
        bottom->addWidget(selectAll);
        selectAll->setVisible(request_.multiSelect);
        layout->addLayout(bottom);

        connect(selectAll, &QPushButton::clicked, this, [this] {
            for (int i = 0; i < list_->topLevelItemCount(); ++i) list_->topLevelItem(i)->setCheckState(0, Qt::Checked);
        });
        // Stores the switch in the request and lists the current folder again with it.
        connect(subfolders_, &QCheckBox::toggled, this, [this](bool on) {
            request_.includeSubfolders = on;
            if (QTreeWidgetItem* item = tree_->currentItem()) ListFiles(ItemPath(item));
        });
        connect(tree_, &QTreeWidget::itemExpanded, this, &FileBrowserDialog::Expand);
        connect(tree_, &QTreeWidget::itemCollapsed, this, &FileBrowserDialog::Collapse);
        connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
            if (item) ListFiles(ItemPath(item));
        });

        WaitCursor wait;
        std::wstring folder = request_.initialFolder;
        // The request's folder comes first, then the folder listed last in this run, then
        // StartFolder.
        if (folder.empty()) folder = g_listedOnce ? g_lastFolder : StartFolder();
        // A start inside a hidden folder shows them.
        showHidden_ = g_showHidden || HasHiddenPart(folder);
        // The signals are already connected, so expanding the root runs Expand and ExpandAlong's
        // setCurrentItem lists files. The indicator shows before any children exist.
        auto* root = new QTreeWidgetItem(tree_, {Text(40088)});
        root->setIcon(0, AppIcon());
        root->setData(0, kPathRole, QString());
        root->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        root->setExpanded(true);
        ExpandAlong(folder);
        // The first listing already followed the request's switch.
        subfolders_->blockSignals(true);
        subfolders_->setChecked(request_.includeSubfolders);
        subfolders_->blockSignals(false);
    }

    void accept() override {
        // Only checked rows count, in list order; with sub-folders on these may lie below the
        // chosen folder.
        request_.results.clear();
        for (int i = 0; i < list_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = list_->topLevelItem(i);
            if (row->checkState(0) == Qt::Checked) request_.results.push_back(ItemPath(row));
        }
        DeviceDialog::accept();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        DeviceDialog::resizeEvent(event);
        // Once the list itself has its new size (its viewport follows it later in this turn).
        QMetaObject::invokeMethod(this, [this] { SizeColumns(); }, Qt::QueuedConnection);
    }

private:
    // Lists the tree again with or without the hidden folders, at the same folder.
    void SetShowHidden(bool show) {
        // Also sets the process-wide switch. Collapsing the root deletes every child and expanding
        // it lists them again, so the new setting applies. When hiding, a folder inside a hidden
        // one cannot be reached, so the tree returns to the root.
        g_showHidden = showHidden_ = show;
        QTreeWidgetItem* current = tree_->currentItem();
        const std::wstring at = current ? ItemPath(current) : std::wstring();
        QTreeWidgetItem* root = tree_->topLevelItem(0);
        tree_->setCurrentItem(root);
        root->setExpanded(false);
        root->setExpanded(true);
        ExpandAlong(show || !HasHiddenPart(at) ? at : std::wstring());
    }

    // The two columns share the list's width 2 : 1.
    void SizeColumns() {
        // With a width of 300 the columns get 200 and 100; with 301 they get 200 and 101, the
        // remainder going to the second.
        int width = list_->viewport()->width() - 2;
        if (list_->verticalScrollBar()->isVisible()) width = list_->width() - list_->verticalScrollBar()->width() - 2;
        list_->setColumnWidth(0, width * 2 / 3);
        list_->setColumnWidth(1, width - width * 2 / 3);
    }

    // Names that are not UTF-8 show readably and keep their bytes in the path role.
    static std::wstring ItemPath(QTreeWidgetItem* item) { return PathOfOwnText(item->data(0, kPathRole).toString()); }

    void Expand(QTreeWidgetItem* item) {
        // Children exist only between an expansion and the next collapse, so this lists a folder
        // once per expansion.
        if (item->childCount() > 0) return;
        WaitCursor wait;
        std::wstring path = ItemPath(item);
        QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
        for (const BrowseFolder& folder : ListBrowseFolders(path, showHidden_)) {
            auto* child = new QTreeWidgetItem(item, {QString::fromStdWString(DisplayPath(folder.name))});
            child->setIcon(0, folderIcon);
            child->setData(0, kPathRole, QString::fromStdWString(BrowseChildPath(path, folder.name)));
            child->setChildIndicatorPolicy(folder.hasChildren ? QTreeWidgetItem::ShowIndicator
                                                              : QTreeWidgetItem::DontShowIndicator);
        }
        // A folder that turns out to have no sub-folders loses its expand arrow.
        item->setChildIndicatorPolicy(item->childCount() > 0 ? QTreeWidgetItem::ShowIndicator
                                                             : QTreeWidgetItem::DontShowIndicator);
    }

    // The children are read again at the next expansion, so the tree follows the disk.
    void Collapse(QTreeWidgetItem* item) {
        // If the current item lies under the collapsed one, selection moves up to the collapsed
        // item before its children are deleted, so the current item is never a deleted one; that
        // also lists the collapsed folder's files.
        for (QTreeWidgetItem* at = tree_->currentItem(); at; at = at->parent())
            if (at->parent() == item) {
                tree_->setCurrentItem(item);
                break;
            }
        qDeleteAll(item->takeChildren());
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }

    // From the root down, one exact name per component; stops at the first one not found.
    void ExpandAlong(const std::wstring& folder) {
        // Empty parts from a leading or doubled slash are skipped. Each match expands its item,
        // which lists its children through Expand before the next part is looked up. "/a/b" stops
        // at "a" if "a" has no child "b".
        QTreeWidgetItem* item = tree_->topLevelItem(0);
        std::wstring path;
        size_t start = 0;
        while (start < folder.size()) {
            size_t end = folder.find(L'/', start);
            if (end == std::wstring::npos) end = folder.size();
            const std::wstring part = folder.substr(start, end - start);
            start = end + 1;
            if (part.empty()) continue;
            path = BrowseChildPath(path, part);
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; i < item->childCount() && !next; ++i)
                if (ItemPath(item->child(i)) == path) next = item->child(i);
            if (!next) break;
            next->setExpanded(true);
            item = next;
        }
        // Setting a new current item lists its files through currentItemChanged.
        tree_->setCurrentItem(item);
        tree_->scrollToItem(item);
    }

    void ListFiles(const std::wstring& folder) {
        WaitCursor wait;
        // Repaints are held off while rows are added one by one.
        list_->setUpdatesEnabled(false);
        list_->clear();
        for (const BrowseFile& file : ListBrowseFiles(folder, request_.extensions, request_.includeSubfolders, request_.maxPath)) {
            auto* row = new QTreeWidgetItem(list_, {QString::fromStdWString(DisplayPath(file.name)),
                                                    QString::fromStdWString(FormatBrowseSize(file.size))});
            // Rows start unchecked; the full path goes in the path role and the shown name comes
            // from DisplayPath.
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(0, Qt::Unchecked);
            row->setData(0, kPathRole, QString::fromStdWString(file.path));
        }
        list_->setUpdatesEnabled(true);
        // Remembered for the next dialog in this run, even if this one is cancelled.
        g_lastFolder = folder;
        g_listedOnce = true;
    }

    FileBrowserRequest& request_;
    QTreeWidget* tree_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QCheckBox* subfolders_ = nullptr;
    bool showHidden_ = false;
};

}  // namespace

// Results are cleared before the dialog runs, so a cancel leaves them empty. Returns 1 for Done
// and 2 for any other close.
int BrowseForFiles(FileBrowserRequest& request, QWidget* owner) {
    request.results.clear();
    FileBrowserDialog dialog(request, owner);
    return dialog.exec() == QDialog::Accepted ? 1 : 2;
}

}  // namespace vl
