// The desktop layout's frame: the menu bar, the transport bar, the splitter of the list and
// the lyric panes, the status line, the desktop's font and palette, and what it keeps.
#include "desktop/qt/desktop_window.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "desktop/qt/column_widths.h"
#include "desktop/qt/cover_picture.h"
#include "desktop/qt/desktop_tray.h"
#include "desktop/qt/lyrics_cell_delegate.h"
#include "desktop/qt/playlist_table_model.h"
#include "desktop/qt/transport_bar.h"
#include "engine/input/cover_art_cache.h"
#include "engine/player_engine.h"
#include "lyrics/lyrics_kind.h"
#include "lyrics/lyrics_model.h"
#include "lyrics/lyrics_settings.h"
#include "lyrics/lyrics_sources.h"
#include "lyrics/qt/lyrics_pane.h"
#include "platform/qt/after_first_paint.h"
#include "platform/registry.h"
#include "platform/wave_out.h"
#include "settings/qt/dialog_conventions.h"
#include "settings/registry_keys.h"
#include "ui/commands.h"
#include "ui/playlist.h"

namespace vl {

namespace {

const wchar_t kLyricsPointsValue[] = L"DesktopLyricsPoints";
const wchar_t kGeometryValue[] = L"DesktopGeometry";
const wchar_t kSplitterValue[] = L"DesktopSplitter";
const wchar_t kPaneSplitterValue[] = L"DesktopPaneSplitter";
const wchar_t kListSplitterValue[] = L"DesktopListSplitter";
const wchar_t kColumnsValue[] = L"DesktopColumns";
const wchar_t kColumnsFittedValue[] = L"DesktopColumnsFitted";
const wchar_t kShowArtValue[] = L"DesktopShowArt";
const wchar_t kCloseToTrayValue[] = L"DesktopCloseToTray";

// The lyrics are a little larger than the desktop's text, so that they read from a distance.
int NormalLyricsPoints() {
    const double base = QApplication::font().pointSizeF();
    return static_cast<int>(std::lround((base > 0 ? base : 10.0) * 1.4));
}

// Widget states kept as text in the settings.
std::wstring KeptBytes(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()).toStdWString(); }
QByteArray KeptBytes(const std::wstring& text) {
    return QByteArray::fromBase64(QString::fromStdWString(text).toLatin1());
}

QByteArray ReadKept(const wchar_t* name) {
    RegKey key;
    std::wstring text;
    if (!key.Open(HKEY_CURRENT_USER, kSettingsKey)) return QByteArray();
    if (!key.QueryString(name, text, 8192)) text.clear();
    key.Close();
    return KeptBytes(text);
}

// A lyric pane sits in a margin of its own colour, so that no line touches the frame.
QWidget* PaneFrame(QWidget* pane, QWidget* parent) {
    auto* frame = new QWidget(parent);
    frame->setObjectName(pane->objectName() + QStringLiteral("Frame"));
    frame->setAutoFillBackground(true);
    frame->setBackgroundRole(QPalette::Base);
    auto* box = new QVBoxLayout(frame);
    box->setContentsMargins(16, 8, 16, 8);
    box->addWidget(pane);
    return frame;
}

}  // namespace

DesktopWindow::DesktopWindow() : messages(std::make_unique<MessageLog>()) {
    SetDesktopDialogs(true);
    // Lyrics read down the middle of a wide pane, as a desktop's lyrics players show them.
    lyricsSide.panes.lineAlignment = Qt::AlignHCenter;
    // Each pane is as tall as the splitter makes it: as many lines as fit, the gliding line in
    // the middle.
    lyricsSide.panes.baseAtMiddle = true;
}

DesktopWindow::~DesktopWindow() {
    SetDesktopDialogs(false);
    // The playlist outlives this part of the window (the handheld part empties it on its way
    // out): its change hook must not reach the table's members once they are gone.
    onPlaylistChanged = nullptr;
    // The worker stops before the table it reports to goes.
    lyricsKinds.reset();
}

// ---------------------------------------------------------------- frame

void DesktopWindow::CreateMenuBar() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* menus = new QMenuBar(this);
    menus->setObjectName(QStringLiteral("menus"));
    menus->setNativeMenuBar(false);
    menuBar = menus;
    for (const DesktopMenu& top : DesktopMenus()) {
        QMenu* menu = menus->addMenu(QString::fromLatin1(top.title));
        menu->setObjectName(QString::fromLatin1(top.title).remove(QLatin1Char('&')));
        FillMenu(menu, top.items, top.count, CommandText);
        ShowKeys(menu);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            OnInitMenuPopup(menu, 0);
            ShowEditSteps(menu);
        });
        connect(menu, &QMenu::aboutToHide, this, [this] { menuOpen = 0; });
        connect(menu, &QMenu::triggered, this, [this](QAction* action) {
            if (int id = action->data().toInt()) PostCommand(this, id);
        });
    }
    column->setMenuBar(menus);

    transport = new TransportBar(this);
    transport->onCommand = [this](int id) {
        OnCommand(id);
        RefreshTransport();
    };
    transport->onSeek = [this](int ms) {
        SeekTo(ms);
        RefreshTransport();
    };
    transport->onVolume = [this](int percent) {
        const uint32_t level = static_cast<uint32_t>(std::lround(percent * 65535.0 / 100.0));
        SetWaveVolume(level * 0x10001u);
    };
    transport->NameKeys([this](int id) { return KeyText(id); });
    column->addWidget(transport);

    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setChildrenCollapsible(false);
    paneSplitter = new QSplitter(Qt::Vertical, splitter);
    paneSplitter->setObjectName(QStringLiteral("paneSplitter"));
    paneSplitter->setChildrenCollapsible(false);
    column->addWidget(splitter, 1);

    statusLine = new QLabel(this);
    statusLine->setObjectName(QStringLiteral("statusLine"));
    statusLine->setTextFormat(Qt::PlainText);
    statusLine->setContentsMargins(8, 2, 8, 2);
    statusLine->setMinimumWidth(1);
    // At the status line's right end: the format the sound device plays at.
    deviceFormat = new QLabel(this);
    deviceFormat->setObjectName(QStringLiteral("deviceFormat"));
    deviceFormat->setTextFormat(Qt::PlainText);
    deviceFormat->setContentsMargins(8, 2, 8, 2);
    auto* statusRow = new QHBoxLayout();
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->addWidget(statusLine, 1);
    statusRow->addWidget(deviceFormat);
    column->addLayout(statusRow);
    statusTimer = new QTimer(this);
    statusTimer->setSingleShot(true);
    connect(statusTimer, &QTimer::timeout, this, [this] { ShowStatusText(QString()); });
}

void DesktopWindow::ComputeLayout() {
    clientWidth = windowWidth = width();
    clientHeight = windowHeight = height();
}

bool DesktopWindow::LoadSkin() {
    lyricsFont = QApplication::font();
    lyricsFont.setPointSize(lyricsPoints > 0 ? lyricsPoints : NormalLyricsPoints());
    return true;
}

void DesktopWindow::ShowFirst() {
    const QByteArray kept = ReadKept(kGeometryValue);
    if (kept.isEmpty() || !restoreGeometry(kept)) {
        // A first start: most of the screen, centred.
        const QScreen* screen = QApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
        const QSize size(std::min(1200, area.width() * 9 / 10), std::min(760, area.height() * 9 / 10));
        resize(size);
        move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    // Never narrower than the transport bar goes without overlapping its controls.
    setMinimumSize(std::max(480, transport->minimumSizeHint().width()), 320);
    // The display's automatic off and its poll are the handheld's: a desktop turns its screen
    // off itself, and they would wake the program twice a second while it plays.
    KillTimer(10);
    KillTimer(11);
    show();
    // The tray's icon talks to the desktop over D-Bus, and the cover is a file to read and an
    // image decoder to load: after the first frame.
    AfterFirstPaint(this, [this] {
        firstFrameShown = true;
        if (!tray)
            tray = new DesktopTray(this, [this](int id) {
                OnCommand(id);
                RefreshTransport();
            });
        RefreshTransport();
    });
}

void DesktopWindow::closeEvent(QCloseEvent* e) {
    if (closeToTray && !quitting && tray && tray->Shown()) {
        hide();
        e->ignore();
        return;
    }
    LyricsWindow::closeEvent(e);
}

void DesktopWindow::CmdQuit() {
    quitting = true;
    QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
}

void DesktopWindow::OnSize(int type, int width, int height) {
    if (type == 1) {
        MainWindow::OnSize(type, width, height);
        return;
    }
    ComputeLayout();
    ApplyShowMode();
}

void DesktopWindow::resizeEvent(QResizeEvent* e) {
    // The layout places every child: none of the device screen's geometry applies.
    QWidget::resizeEvent(e);
    ComputeLayout();
    if (statusLine) ShowStatusText(statusText);
}

void DesktopWindow::OnPaint(QPainter& dc, const QRect& paintRect) { dc.fillRect(paintRect, palette().window()); }

void DesktopWindow::ApplyShowMode() {
    LyricsPane* linesPane = lyricsSide.panes.Pane(0);
    LyricsPane* secondPane = lyricsSide.panes.Pane(1);
    if (!listView || !linesPane || !splitter) return;
    if (!placed) {
        placed = true;
        listView->setSelectionMode(QAbstractItemView::ExtendedSelection);
        listView->setFont(QApplication::font());
        linesPane->setObjectName(QStringLiteral("lyricsPane"));
        secondPane->setObjectName(QStringLiteral("comparisonPane"));
        linesPane->setAccessibleName(QStringLiteral("Lyrics"));
        secondPane->setAccessibleName(QStringLiteral("Second text of the lyrics"));
        listView->hide();
        splitter->insertWidget(0, CreateTable());
        paneSplitter->addWidget(PaneFrame(linesPane, paneSplitter));
        paneSplitter->addWidget(PaneFrame(secondPane, paneSplitter));
        splitter->setStretchFactor(0, 2);
        splitter->setStretchFactor(1, 3);
        const QByteArray keptSplit = ReadKept(kSplitterValue);
        if (keptSplit.isEmpty() || !splitter->restoreState(keptSplit)) {
            // Two fifths for the list, more in a narrow window (up to half) so that its columns
            // read, with a dozen letters more for the names than their least.
            int least = 2 * table->frameWidth() + table->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            for (const ColumnNeed& need : ColumnNeeds()) least += need.natural;
            least += table->fontMetrics().averageCharWidth() * 12;
            if (least > width() / 2) {
                // Too narrow for the columns beside the lyrics (a small screen, a large scale):
                // the lyrics go under the list, which then has the whole width.
                splitter->setOrientation(Qt::Vertical);
                splitter->setSizes({height() / 2, height() - height() / 2});
            } else {
                const int list = std::max(width() * 2 / 5, least);
                splitter->setSizes({list, width() - list});
            }
        }
        const QByteArray keptPanes = ReadKept(kPaneSplitterValue);
        if (keptPanes.isEmpty() || !paneSplitter->restoreState(keptPanes))
            paneSplitter->setSizes({height() / 2, height() / 2});
    }
    const int mode = GetLyricsSettings()->showMode;
    listPanel->setVisible(mode == 0 || mode == 1 || mode == 4);
    listView->hide();
    paneSplitter->setVisible(mode != 0);
    linesPane->parentWidget()->setVisible(mode != 0);
    secondPane->parentWidget()->setVisible(mode == 3 || mode == 4);
    linesPane->show();
    secondPane->show();
    lyricsSide.follower.Relocate();
    lyricsSide.panes.FollowClickSetting();
    lyricsSide.panes.InvalidatePanes();
}

LyricsPaneColors DesktopWindow::GetPaneColors() const {
    const QPalette& p = palette();
    // No frame of its own: the pane is the inside of its margin.
    const QColor back = p.color(QPalette::Base);
    return LyricsPaneColors{back, p.color(QPalette::Text), p.color(QPalette::Highlight), back};
}

void DesktopWindow::SetLyricsPointSize(int points) {
    lyricsPoints = points > 0 ? std::clamp(points, 6, 72) : NormalLyricsPoints();
    LoadSkin();
    lyricsSide.follower.Relocate();
    lyricsSide.panes.InvalidatePanes();
    ShowStatus(QStringLiteral("Lyrics at %1 points").arg(lyricsPoints));
}

void DesktopWindow::ShowStatus(const QString& text) { ShowNotice(text, 10000); }

void DesktopWindow::ShowNotice(const QString& text, int ms) {
    if (!statusLine) return;
    messages->Add(text);
    ShowStatusText(text);
    // A message stays long enough to be read: until the next command, at least ten seconds.
    statusTimer->start(std::max(ms, 10000));
}

void DesktopWindow::ShowStatusText(const QString& text) {
    statusText = text;
    if (text.isEmpty()) statusTimer->stop();
    const int room = statusLine->contentsRect().width();
    statusLine->setText(statusLine->fontMetrics().elidedText(text, Qt::ElideRight, std::max(room, 1)));
    statusLine->setToolTip(text);
}

// ---------------------------------------------------------------- the list as a table

QWidget* DesktopWindow::CreateTable() {
    tableModel = new PlaylistTableModel(playlist, this);
    lyricsKinds = std::make_unique<LyricsKinds>(LyricsFolderSetting(), [model = tableModel] { model->LyricsFound(); });
    tableModel->SetLyricsKinds(lyricsKinds.get());
    tableFilter = new PlaylistFilter(this);
    tableFilter->setSourceModel(tableModel);
    listPanel = new QWidget(splitter);
    listPanel->setObjectName(QStringLiteral("listPanel"));
    auto* box = new QVBoxLayout(listPanel);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);

    table = new QTableView(listPanel);
    table->setObjectName(QStringLiteral("playlist"));
    table->setAccessibleName(QStringLiteral("Playlist"));
    table->setModel(tableFilter);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    table->setItemDelegateForColumn(PlaylistTableModel::kLyrics, new LyricsCellDelegate(table));
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setTextElideMode(Qt::ElideRight);
    // As narrow as a column can go and still show a letter and the end of its cut title.
    header->setMinimumSectionSize(header->fontMetrics().height());
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this, [this](const QPoint& at) { ShowColumnMenu(at); });
    const int widths[PlaylistTableModel::kColumnCount] = {56, 240, 150, 150, 60, 60, 200, 84};
    for (int c = 0; c < PlaylistTableModel::kColumnCount; ++c) header->resizeSection(c, widths[c]);
    header->hideSection(PlaylistTableModel::kFile);
    // Lyrics after the length, before the format.
    header->moveSection(header->visualIndex(PlaylistTableModel::kLyrics), header->visualIndex(PlaylistTableModel::kFormat));
    if (const QByteArray kept = ReadKept(kColumnsValue); !kept.isEmpty() && header->restoreState(kept)) {
        // Columns whose widths were only fitted keep which show and their order, and fit again.
        RegKey key;
        int32_t fitted = 0;
        if (key.Open(HKEY_CURRENT_USER, kSettingsKey)) {
            if (!key.QueryDword(kColumnsFittedValue, fitted, true)) fitted = 0;
            key.Close();
        }
        columnsFitted = fitted != 0;
    }
    // Until the user sizes or moves a column, the columns fill the list's width as it changes
    // (a first start, a maximised window, a moved splitter).
    table->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionResized, this, [this](int, int oldSize, int newSize) {
        if (fittingColumns) return;
        // A column shown or hidden: the fitted ones make room for it or take its place.
        if (oldSize == 0 || newSize == 0) QTimer::singleShot(0, this, [this] { FitColumns(); });
        else columnsFitted = false;
    });
    connect(header, &QHeaderView::sectionMoved, this, [this] { columnsFitted = false; });
    // A click on a column's title sorts the list itself: what plays next is the row below.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { SortByColumn(column); });
    table->setDragEnabled(true);
    table->setAcceptDrops(true);
    table->setDropIndicatorShown(true);
    table->setDragDropOverwriteMode(false);
    table->setDragDropMode(QAbstractItemView::DragDrop);
    table->setDefaultDropAction(Qt::MoveAction);
    tableModel->onMoveRows = [this](const std::vector<int>& rows, int before) {
        // Queued: the drag is still running in the view when the drop arrives.
        QTimer::singleShot(0, this, [this, rows, before] { MoveEntries(rows, before); });
    };
    tableModel->onDropPaths = [this](const std::vector<std::wstring>& paths, int before) {
        QTimer::singleShot(0, this, [this, paths, before] { InsertPaths(paths, before); });
    };
    connect(table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        Play(tableFilter->mapToSource(index).row());
    });
    // The large cover under the list, in a splitter of their own: a third of the height at
    // first (the list keeps its rows on a small or 192 dpi screen), as the user moves it then.
    listSplitter = new QSplitter(Qt::Vertical, listPanel);
    listSplitter->setObjectName(QStringLiteral("listSplitter"));
    listSplitter->setChildrenCollapsible(false);
    listSplitter->addWidget(table);
    coverView = new CoverView(listSplitter);
    coverView->setVisible(artShown);
    listSplitter->addWidget(coverView);
    listSplitter->setStretchFactor(0, 1);
    listSplitter->setStretchFactor(1, 0);
    if (const QByteArray kept = ReadKept(kListSplitterValue); !kept.isEmpty())
        coverPlaced = listSplitter->restoreState(kept);
    connect(listSplitter, &QSplitter::splitterMoved, this, [this] { coverPlaced = true; });
    listSplitter->installEventFilter(this);
    box->addWidget(listSplitter, 1);
    // Made after the table: the window's first focus goes to the list, not to the filter.
    filterField = new QLineEdit(listPanel);
    filterField->setObjectName(QStringLiteral("filter"));
    filterField->setAccessibleName(QStringLiteral("Filter the playlist"));
    filterField->setPlaceholderText(QStringLiteral("Filter by title, artist, album or file (%1)").arg(KeyText(IDM_FIND)));
    filterField->setClearButtonEnabled(true);
    connect(filterField, &QLineEdit::textChanged, this, [this](const QString& text) { tableFilter->SetWords(text); });
    box->insertWidget(0, filterField);
    onPlaylistChanged = [this] {
        if (tablePending) return;
        tablePending = true;
        QTimer::singleShot(0, this, [this] { SyncTable(); });
    };
    return listPanel;
}

std::vector<ColumnNeed> DesktopWindow::ColumnNeeds() const {
    QHeaderView* header = table->horizontalHeader();
    const QFontMetrics titles = header->fontMetrics();
    QFont boldFont = table->font();
    boldFont.setBold(true);
    const int icon = table->style()->pixelMetric(QStyle::PM_SmallIconSize);
    // A cell's width as the style draws it, in the playing row's bold (its values are the widest).
    auto cell = [&](const QString& text, bool withIcon = false) {
        QStyleOptionViewItem item;
        item.initFrom(table);
        item.font = boldFont;
        item.fontMetrics = QFontMetrics(boldFont);
        item.text = text;
        item.features = QStyleOptionViewItem::HasDisplay;
        if (withIcon) {
            item.features |= QStyleOptionViewItem::HasDecoration;
            item.decorationSize = QSize(icon, icon);
        }
        return table->style()->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), table).width();
    };
    std::vector<ColumnNeed> needs;
    for (int c = 0; c < PlaylistTableModel::kColumnCount; ++c) {
        ColumnNeed need;
        const QString title = tableModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // The header's own measure of its title, and the style's room around it.
        need.least = header->sectionSizeHint(c);
        const int margin = std::max(0, need.least - titles.horizontalAdvance(title));
        need.cut = titles.horizontalAdvance(title.left(3) + QChar(0x2026)) + margin;
        switch (c) {
        case PlaylistTableModel::kNumber:
            // Three digits and the playing mark; never fewer than the digits.
            need.natural = cell(QStringLiteral("\u25B6 000"));
            need.least = std::max(need.least, cell(QStringLiteral("000")));
            need.cut = need.least;
            break;
        case PlaylistTableModel::kLength: need.natural = cell(QStringLiteral("00:00")); break;
        case PlaylistTableModel::kFormat: need.natural = cell(QStringLiteral("FLAC")); break;
        case PlaylistTableModel::kLyrics:
            // Its icon and its longest word; cut, at least the icon.
            for (LyricsKind kind : {LyricsKind::kNone, LyricsKind::kPlain, LyricsKind::kSynced, LyricsKind::kWords})
                need.natural = std::max(need.natural, cell(QString::fromLatin1(LyricsKindName(kind)), true));
            need.cut = std::max(need.cut, cell(QString(), true));
            break;
        default:
            // Title, artist, album, file: a few words of a name read before the short columns
            // give up anything.
            need.share = c == PlaylistTableModel::kTitle ? 4 : 3;
            need.natural = table->fontMetrics().averageCharWidth() * 7;
            break;
        }
        need.least = std::max(need.least, header->minimumSectionSize());
        need.cut = std::max(std::min(need.cut, need.least), header->minimumSectionSize());
        need.natural = std::max(need.natural, need.least);
        if (header->isSectionHidden(c)) need = ColumnNeed{};
        needs.push_back(need);
    }
    return needs;
}

void DesktopWindow::FitColumns() {
    if (!table || !columnsFitted || fittingColumns) return;
    const int room = table->viewport()->width();
    if (room <= 0) return;
    const std::vector<int> widths = FitColumnWidths(ColumnNeeds(), room);
    QHeaderView* header = table->horizontalHeader();
    fittingColumns = true;
    for (int c = 0; c < static_cast<int>(widths.size()); ++c)
        if (!header->isSectionHidden(c)) header->resizeSection(c, widths[c]);
    fittingColumns = false;
}

void DesktopWindow::ShowEditSteps(QMenu* menu) {
    PlaylistHistory* history = playlist.History();
    for (QAction* action : menu->actions()) {
        const int id = action->data().toInt();
        if (id != IDM_UNDO && id != IDM_REDO) continue;
        const bool undo = id == IDM_UNDO;
        const std::wstring step = !history ? std::wstring() : undo ? history->UndoName() : history->RedoName();
        QString text = undo ? QStringLiteral("&Undo") : QStringLiteral("&Redo");
        if (!step.empty()) text += QLatin1Char(' ') + QString::fromStdWString(step);
        const QString key = KeyText(id);
        action->setText(key.isEmpty() ? text : text + QLatin1Char('\t') + key);
        action->setEnabled(!step.empty());
    }
}

void DesktopWindow::ShowColumnMenu(const QPoint& at) {
    QHeaderView* header = table->horizontalHeader();
    QMenu menu(this);
    for (int c = 0; c < PlaylistTableModel::kColumnCount; ++c) {
        QAction* action = menu.addAction(tableModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        action->setCheckable(true);
        action->setChecked(!header->isSectionHidden(c));
        // The title always shows: a table without it would name nothing.
        action->setEnabled(c != PlaylistTableModel::kTitle);
        connect(action, &QAction::toggled, header, [header, c](bool on) { header->setSectionHidden(c, !on); });
    }
    menu.exec(header->mapToGlobal(at));
}

void DesktopWindow::SyncTable() {
    tablePending = false;
    if (!tableModel) return;
    std::vector<const PlaylistEntry*> selected;
    const PlaylistEntry* focusedEntry = nullptr;
    if (!selectAfterSync.empty()) {
        selected.swap(selectAfterSync);
        focusedEntry = selected.front();
    } else {
        for (int row : SelectedRows()) selected.push_back(GetEntry(row));
        const int focused = FocusedRow();
        focusedEntry = focused >= 0 ? GetEntry(focused) : nullptr;
    }
    tableModel->Refresh();
    if (selected.empty() && !focusedEntry) return;
    std::sort(selected.begin(), selected.end());
    QItemSelection keep;
    QModelIndex current;
    for (int i = 0; i < GetEntryCount(); ++i) {
        const PlaylistEntry* entry = GetEntry(i);
        const QModelIndex shown = tableFilter->mapFromSource(tableModel->index(i, 0));
        if (!shown.isValid()) continue;
        if (std::binary_search(selected.begin(), selected.end(), entry)) keep.select(shown, shown);
        if (entry == focusedEntry) current = shown;
    }
    if (current.isValid()) table->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    table->selectionModel()->select(keep, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int DesktopWindow::FocusedRow() const {
    if (!table) return LyricsWindow::FocusedRow();
    const QModelIndex index = table->currentIndex();
    return index.isValid() && table->selectionModel()->isSelected(index) ? tableFilter->mapToSource(index).row() : -1;
}

std::vector<int> DesktopWindow::SelectedRows() const {
    if (!table) return LyricsWindow::SelectedRows();
    std::vector<int> rows;
    for (const QModelIndex& index : table->selectionModel()->selectedRows())
        rows.push_back(tableFilter->mapToSource(index).row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void DesktopWindow::SelectRow(int row) {
    if (!table) return LyricsWindow::SelectRow(row);
    if (tablePending) SyncTable();
    const QModelIndex shown = tableFilter->mapFromSource(tableModel->index(row, 0));
    if (!shown.isValid()) return;
    table->selectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table->scrollTo(shown);
}

void DesktopWindow::CmdShowArt() {
    artShown = !artShown;
    if (coverView) coverView->setVisible(artShown);
    FitCoverView();
}

bool DesktopWindow::LyricsBelow() const { return splitter && splitter->orientation() == Qt::Vertical; }

void DesktopWindow::CmdLyricsBelow() {
    if (!splitter) return;
    const bool below = !LyricsBelow();
    splitter->setOrientation(below ? Qt::Vertical : Qt::Horizontal);
    const int room = below ? splitter->height() : splitter->width();
    const int list = below ? room / 2 : room * 2 / 5;
    splitter->setSizes({list, room - list});
}

void DesktopWindow::FitCoverView() {
    if (!listSplitter || !coverView->isVisibleTo(listSplitter) || coverPlaced) return;
    const int room = listSplitter->height() - listSplitter->handleWidth();
    if (room <= 0) return;
    const int side = std::max(coverView->minimumHeight(), std::min(listSplitter->width(), room / 3));
    listSplitter->setSizes({room - side, side});
}

bool DesktopWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == listSplitter && event->type() == QEvent::Resize) FitCoverView();
    if (table && watched == table->viewport() && event->type() == QEvent::Resize) FitColumns();
    return LyricsWindow::eventFilter(watched, event);
}

void DesktopWindow::ShowCover() {
    if (!firstFrameShown) return;
    const int index = GetCurrentIndex();
    const PlaylistEntry* entry = index >= 0 ? GetEntry(index) : nullptr;
    const std::wstring song = entry ? entry->path : std::wstring();
    if (song == coverSong && !song.empty()) return;
    coverSong = song;
    QImage cover;
    if (!song.empty() && !IsUrl(song))
        if (const std::optional<std::string> file = CoverArtFile(song)) cover.load(QString::fromStdString(*file));
    transport->ShowCover(cover);
    if (coverView) coverView->SetCover(cover);
}

void DesktopWindow::RefreshLyricsState(const std::wstring& musicPath) {
    if (!lyricsKinds) return;
    lyricsKinds->Forget(musicPath);
    tableModel->LyricsFound();
}

void DesktopWindow::OnLyricsSaved(const std::wstring& musicPath) {
    lyricsSide.TakeSavedLyrics(musicPath);
    RefreshLyricsState(musicPath);
}

void DesktopWindow::FollowCurrentRow(int) {
    // The playing row is marked wherever the selection is; the selection stays the user's.
    if (tableModel) tableModel->RefreshCurrent();
}

void DesktopWindow::CmdFind() {
    if (!filterField) return;
    if (!listPanel->isVisible()) SetShowMode(1);
    filterField->setFocus(Qt::ShortcutFocusReason);
    filterField->selectAll();
}

// ---------------------------------------------------------------- settings

void DesktopWindow::LoadSettings() {
    actions.LoadSettings();
    cachedVolume = GetWaveVolume();
    RegKey key;
    int32_t points = 0, sentence = -1, art = 0, toTray = 0, sleepEnd = -1;
    if (key.Open(HKEY_CURRENT_USER, kSettingsKey)) {
        if (!key.QueryDword(kLyricsPointsValue, points, true)) points = 0;
        if (!key.QueryDword(L"SentenceMode", sentence, true)) sentence = -1;
        if (!key.QueryDword(kShowArtValue, art, true)) art = 0;
        if (!key.QueryDword(kCloseToTrayValue, toTray, true)) toTray = 0;
        if (!key.QueryDword(L"SleepPowerOff", sleepEnd, true)) sleepEnd = -1;
        key.Close();
    }
    lyricsPoints = points >= 6 && points <= 72 ? points : NormalLyricsPoints();
    artShown = art != 0;
    closeToTray = toTray != 0;
    // The sleep timer only stops playback unless the user chose more.
    if (sleepEnd == -1) settings->sleepPowerOff = 0;
    // A folder brings its whole tree, in the order of the paths. An entry whose file went away
    // stays in the table, greyed; its turn passes to the next.
    PlaylistOptions options = GetPlaylist().GetOptions();
    options.wholeFolderTree = true;
    options.skipMissing = true;
    GetPlaylist().SetOptions(options);
    // A desktop has room for more than one line: unless the user chose, the lines scroll.
    if (sentence == -1) GetLyricsSettings()->sentenceMode = 1;
    GetLyricsSettings()->desktopFace = true;
}

void DesktopWindow::SaveSettings() {
    LyricsWindow::SaveSettings();
    RegKey key;
    if (!key.Create(HKEY_CURRENT_USER, kSettingsKey)) return;
    key.SetDword(kLyricsPointsValue, lyricsPoints);
    key.SetDword(kShowArtValue, artShown ? 1 : 0);
    key.SetDword(kCloseToTrayValue, closeToTray ? 1 : 0);
    if (placed) {
        key.SetString(kGeometryValue, KeptBytes(saveGeometry()));
        key.SetString(kSplitterValue, KeptBytes(splitter->saveState()));
        key.SetString(kPaneSplitterValue, KeptBytes(paneSplitter->saveState()));
        key.SetString(kColumnsValue, KeptBytes(table->horizontalHeader()->saveState()));
        key.SetDword(kColumnsFittedValue, columnsFitted ? 1 : 0);
        if (coverPlaced) key.SetString(kListSplitterValue, KeptBytes(listSplitter->saveState()));
    }
    key.Close();
}

// ---------------------------------------------------------------- the playing song

void DesktopWindow::RefreshTransport() {
    if (!transport || !engine || !settings) return;
    TransportState s;
    s.state = engine->GetState();
    s.positionMs = engine->GetPosition();
    s.lengthMs = engine->GetDuration();
    s.volume = static_cast<int>(std::lround((GetWaveVolume() & 0xFFFF) * 100.0 / 65535.0));
    s.repeat = settings->repeat;
    s.shuffle = settings->shuffle != 0;
    const int index = GetCurrentIndex();
    if (const PlaylistEntry* entry = index >= 0 ? GetEntry(index) : nullptr) {
        std::wstring title = entry->tags.title;
        if (title.empty()) GetEntryTitle(index, title);
        s.title = QString::fromStdWString(title);
        s.artist = QString::fromStdWString(entry->tags.artist);
        s.album = QString::fromStdWString(entry->tags.album);
    }
    transport->Show(s);
    ShowCover();
    if (tray) tray->ShowSong(s.artist.isEmpty() ? s.title : s.artist + QStringLiteral(" \u2013 ") + s.title, s.state == kPlaying);
}

void DesktopWindow::UpdateTime() {
    LyricsWindow::UpdateTime();
    RefreshTransport();
    if (deviceFormat && engine) {
        const QString device = QString::fromStdWString(DeviceFormatText(engine->GetDeviceFormat()));
        if (deviceFormat->text() != device) deviceFormat->setText(device);
    }
    AnnounceLyricLine();
    FollowLoadedLyrics();
}

void DesktopWindow::FollowLoadedLyrics() {
    const PlaylistEntry* entry = GetEntry(GetCurrentIndex());
    if (!lyricsKinds || !entry || IsUrl(entry->path)) return;
    // The playing song's lyrics were found, downloaded or saved since its row was looked at:
    // its row says what the song shows.
    const LyricsKind now = KindOfLyrics(lyrics);
    const std::optional<LyricsKind> shown = lyricsKinds->Of(entry->path, entry->tags);
    if (shown && *shown != now) {
        lyricsKinds->Set(entry->path, now);
        tableModel->LyricsFound();
    }
}

void DesktopWindow::AnnounceLyricLine() {
    LyricsPane* linesPane = lyricsSide.panes.Pane(0);
    if (!linesPane) return;
    const VisibleLine& current = lyrics.GetVisibleLine(kLyricCurrentSlot);
    const QString text = current.line ? QString::fromStdWString(current.line->text).trimmed() : QString();
    if (text == linesPane->accessibleDescription()) return;
    // A screen reader reads the line being sung as the pane's description.
    linesPane->setAccessibleDescription(text);
    QAccessibleEvent event(linesPane, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

void DesktopWindow::OnEngineState(int state, int detail) {
    LyricsWindow::OnEngineState(state, detail);
    RefreshTransport();
}

void DesktopWindow::OnEngineTrack() {
    LyricsWindow::OnEngineTrack();
    if (tableModel) tableModel->RefreshCurrent();
    RefreshTransport();
}

bool DesktopWindow::Play(int index) {
    const bool ok = LyricsWindow::Play(index);
    if (tableModel) tableModel->RefreshCurrent();
    RefreshTransport();
    return ok;
}

}  // namespace vl
