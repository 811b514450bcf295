// The playlist table of the desktop layout: it follows the list, filters as one types, marks
// the playing entry, deletes the selected rows by key and greys a missing file.
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QStyleOption>
#include <QStyle>
#include <QLineEdit>
#include <QIcon>
#include <QTableView>

#include <cstdio>

#include "desktop/qt/column_widths.h"
#include "desktop/qt/playlist_table_model.h"
#include "gui_desktop/desktop_fixture.h"
#include "lyrics/lyrics_providers.h"
#include "lyrics/qt/batch_lyrics_dialog.h"
#include "platform/registry.h"
#include "support/lyrics_script_server.h"
#include "ui/commands.h"

namespace vl::test {
namespace {

class DesktopTableTest : public DesktopWindowTest {
protected:
    // The titles the table shows, in its order.
    QStringList Shown() {
        QApplication::processEvents();
        QStringList titles;
        QAbstractItemModel* model = window->table->model();
        for (int r = 0; r < model->rowCount(); ++r)
            titles << model->index(r, PlaylistTableModel::kTitle).data().toString();
        return titles;
    }
    void SelectShown(int row) {
        QAbstractItemModel* model = window->table->model();
        window->table->selectionModel()->setCurrentIndex(model->index(row, 0),
                                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
};

TEST_F(DesktopTableTest, FilterNarrowsAsOneTypes) {
    SetAudioBackend("null");  // played in time: the entry played is still the current one when it looks
    ASSERT_TRUE(window->AddEntry(Tone("Blue Moon.wav", 0.2)));
    ASSERT_TRUE(window->AddEntry(Tone("Red River.wav", 0.2)));
    ASSERT_TRUE(window->AddEntry(Tone("blue river.wav", 5.0)));
    EXPECT_EQ(QStringList({"Blue Moon", "Red River", "blue river"}), Shown());
    window->table->setFocus();
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(window->filterField, QApplication::focusWidget());
    QTest::keyClicks(window->filterField, QStringLiteral("blue"));
    EXPECT_EQ(QStringList({"Blue Moon", "blue river"}), Shown());
    QTest::keyClicks(window->filterField, QStringLiteral(" riv"));
    EXPECT_EQ(QStringList({"blue river"}), Shown());
    // A row of the narrowed table is its own entry: Return plays it.
    SelectShown(0);
    window->table->setFocus();
    Press(Qt::Key_Return);
    EXPECT_EQ(2, window->GetCurrentIndex());
    window->filterField->clear();
    EXPECT_EQ(3, Shown().size());
}

TEST_F(DesktopTableTest, DeleteKeyRemovesTheSelectedRowsAndThePlayingOneIsMarked) {
    // Paced sound and long tones: the playing entry must still be playing after the delete.
    SetAudioBackend("null");
    AddTones(4, 30.0);
    Shown();
    ASSERT_TRUE(window->Play(3));
    QApplication::processEvents();
    QAbstractItemModel* model = window->table->model();
    EXPECT_TRUE(model->index(3, PlaylistTableModel::kNumber).data().toString().startsWith(QChar(0x25B6)));
    EXPECT_TRUE(model->index(3, PlaylistTableModel::kTitle).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(model->index(0, PlaylistTableModel::kNumber).data().toString().startsWith(QChar(0x25B6)));

    window->table->selectionModel()->select(QItemSelection(model->index(1, 0), model->index(2, 0)),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    window->table->setFocus();
    Press(Qt::Key_Delete);
    EXPECT_EQ(QStringList({"t0", "t3"}), Shown());
    EXPECT_EQ(1, window->GetCurrentIndex());
    // The mark moved with its entry.
    EXPECT_TRUE(model->index(1, PlaylistTableModel::kNumber).data().toString().startsWith(QChar(0x25B6)));
}

TEST_F(DesktopTableTest, AMissingFileIsGreyedWithTheReason) {
    AddTones(2);
    ASSERT_EQ(0, std::remove((home + "/t1.wav").c_str()));
    window->SyncTable();
    QAbstractItemModel* model = window->table->model();
    const QModelIndex gone = model->index(1, PlaylistTableModel::kTitle);
    EXPECT_TRUE(gone.data(Qt::ToolTipRole).toString().contains(QStringLiteral("not there")));
    EXPECT_EQ(QApplication::palette().brush(QPalette::Disabled, QPalette::Text), gone.data(Qt::ForegroundRole).value<QBrush>());
    EXPECT_FALSE(model->index(0, PlaylistTableModel::kTitle).data(Qt::ForegroundRole).isValid());
}

TEST_F(DesktopTableTest, TheLyricsColumnSaysWhatLyricsEachSongHas) {
    const struct {
        const char* lrc;  // null: no lyric file
        const char* shown;
    } songs[] = {
        {"[00:01.00]Hello\n[00:02.00]World\n", "Synced"},
        {"Hello\nWorld\n", "Plain"},
        {"[00:01.00]<00:01.00>Hel<00:01.50>lo\n", "Words"},
        {nullptr, "None"},
    };
    QStringList expected;
    for (size_t i = 0; i < std::size(songs); ++i) {
        const std::string name = "s" + std::to_string(i);
        // The lyric file first: the background look starts as soon as the entry is added.
        if (songs[i].lrc) {
            ASSERT_TRUE(WriteFile(home + "/" + name + ".lrc", songs[i].lrc));
        }
        ASSERT_TRUE(window->AddEntry(Tone(name + ".wav", 0.2)));
        expected << QString::fromLatin1(songs[i].shown);
    }
    QAbstractItemModel* model = window->table->model();
    auto column = [&] {
        QStringList shown;
        for (int r = 0; r < model->rowCount(); ++r) shown << model->index(r, PlaylistTableModel::kLyrics).data().toString();
        return shown;
    };
    window->table->viewport()->repaint();
    // Found in the background: the rows show it when it is known.
    EXPECT_TRUE(QTest::qWaitFor([&] { return column() == expected; }, 5000)) << column().join(' ').toStdString();
    for (int r = 0; r < 3; ++r)
        EXPECT_FALSE(model->index(r, PlaylistTableModel::kLyrics).data(Qt::DecorationRole).value<QIcon>().isNull()) << r;
    EXPECT_TRUE(model->index(3, PlaylistTableModel::kLyrics).data(Qt::DecorationRole).value<QIcon>().isNull());
    // Lyrics saved for a song later: told so, the column looks again.
    ASSERT_TRUE(WriteFile(home + "/s3.lrc", "[00:01.00]Now\n"));
    window->RefreshLyricsState(window->GetEntry(3)->path);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->index(3, PlaylistTableModel::kLyrics).data().toString() == "Synced"; }, 5000));
}

TEST_F(DesktopTableTest, ADownloadForTheWholeListUpdatesTheLyricsColumn) {
    ASSERT_TRUE(window->AddEntry(Tone("Band - Known.wav", 2.0)));
    ASSERT_TRUE(window->AddEntry(Tone("Band - Unknown.wav", 2.0)));
    LyricsScriptServer server("", TempDir(), {},
                              R"([{"id":1,"trackName":"Known","artistName":"Band","duration":2,)"
                              R"("plainLyrics":"line","syncedLyrics":"[00:00.50]line\n"}])");
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(SaveLyricsProviders({{L"lrclib", server.WideUrl("")}}));
    ASSERT_TRUE(SaveAutoLyrics(false));
    QAbstractItemModel* model = window->table->model();
    auto column = [&] {
        QStringList shown;
        for (int r = 0; r < model->rowCount(); ++r) shown << model->index(r, PlaylistTableModel::kLyrics).data().toString();
        return shown;
    };
    window->table->viewport()->repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return column() == QStringList({"None", "None"}); }, 5000));

    window->OnCommand(IDM_DOWNLOAD_ALL_LYRICS);
    auto* dialog = window->findChild<BatchLyricsDialog*>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->Start(BatchLyricsDialog::kPlaylist));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->Running(); }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return column() == QStringList({"Synced", "None"}); }, 5000))
        << column().join(' ').toStdString();
    dialog->close();
    Registry::Get(HKEY_CURRENT_USER).Discard();
}

TEST_F(DesktopTableTest, TheLyricsColumnFollowsTheLyricsThePlayingSongGets) {
    SetAudioBackend("null");
    AddTones(1, 20.0);
    QAbstractItemModel* model = window->table->model();
    auto shown = [&] { return model->index(0, PlaylistTableModel::kLyrics).data().toString(); };
    window->table->viewport()->repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == "None"; }, 5000)) << shown().toStdString();
    // Lyrics saved while it plays, loaded by playing it again: no one tells the column.
    ASSERT_TRUE(WriteFile(home + "/t0.lrc", "[00:00.00]<00:00.00>Now <00:01.00>sung\n"));
    window->Stop();
    ASSERT_TRUE(window->Play(0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == "Words"; }, 5000)) << shown().toStdString();
}

TEST(FitColumnWidths, FillTheRoomAndGiveWayInOrder) {
    // Two fixed columns (natural 50 and 40, least 20 and 10, cut 12 and none) and two shared
    // ones (3 : 1, natural 30, least 20, cut 10 and 14).
    const std::vector<ColumnNeed> needs = {{50, 20, 0, 12}, {30, 20, 3, 10}, {30, 20, 1, 14}, {40, 10, 0, 0}};
    struct Case {
        int room;
        std::vector<int> widths;
    } cases[] = {
        {250, {50, 105, 55, 40}},  // room to spare: the shares divide it
        {150, {50, 30, 30, 40}},   // the shared ones at their natural, the fixed whole
        {140, {50, 25, 25, 40}},   // the shared ones give way first
        {105, {37, 20, 20, 28}},   // then the fixed ones, from natural towards their least
        {70, {20, 20, 20, 10}},    // every title whole, no more
        {62, {20, 15, 17, 10}},    // then the shared titles are cut
        {54, {20, 10, 14, 10}},
        {50, {16, 10, 14, 10}},    // then the others that can be
        {30, {12, 10, 14, 10}},    // narrower than every cut width: wider than the room (it scrolls)
    };
    for (const Case& c : cases) {
        const std::vector<int> widths = FitColumnWidths(needs, c.room);
        EXPECT_EQ(c.widths, widths) << "room " << c.room;
        int sum = 0;
        for (int w : widths) sum += w;
        EXPECT_EQ(std::max(c.room, 46), sum) << "room " << c.room;
    }
    // A hidden column (all zero) gets nothing.
    EXPECT_EQ(std::vector<int>({0, 100}), FitColumnWidths({{}, {0, 10, 1}}, 100));
}

TEST_F(DesktopTableTest, ColumnTitlesAreWholeOrCutAtTheEndAndTheListScrolls) {
    QHeaderView* header = window->table->horizontalHeader();
    QWidget* viewport = window->table->viewport();
    window->resize(1600, 900);
    int whole = 0, scrolled = 0;
    // The list from wide to narrower than its columns' titles (a small screen at a high density).
    for (int list : {1000, 700, 400, 250, 150}) {
        window->splitter->setSizes({list, 1600 - list});
        QApplication::processEvents();
        int titles = 0;
        for (int c = 0; c < PlaylistTableModel::kColumnCount; ++c)
            if (!header->isSectionHidden(c)) titles += header->sectionSizeHint(c);
        for (int c = 0; c < PlaylistTableModel::kColumnCount; ++c) {
            if (header->isSectionHidden(c)) continue;
            const QString title = window->table->model()->headerData(c, Qt::Horizontal).toString();
            const int margin = header->sectionSizeHint(c) - header->fontMetrics().horizontalAdvance(title);
            const int least = titles <= viewport->width() ? header->sectionSizeHint(c)
                                                           : header->fontMetrics().horizontalAdvance(title.left(1) + QChar(0x2026)) + margin;
            EXPECT_GE(header->sectionSize(c), least) << title.toStdString() << " in a list of " << list;
            EXPECT_EQ(title, window->table->model()->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString());
        }
        if (titles <= viewport->width()) {
            // The titles fit: the columns fill the list, none behind a scroll.
            ++whole;
            EXPECT_EQ(viewport->width(), header->length()) << "a list of " << list;
        } else {
            ++scrolled;
            EXPECT_GT(window->table->horizontalScrollBar()->maximum(), 0) << "a list of " << list;
        }
    }
    EXPECT_GT(whole, 0);
    EXPECT_GT(scrolled, 0);
}

TEST_F(DesktopTableTest, ColumnsFillTheListUntilTheUserSizesOne) {
    QHeaderView* header = window->table->horizontalHeader();
    QWidget* viewport = window->table->viewport();
    auto fits = [&] {
        QApplication::processEvents();
        return header->length() == viewport->width();
    };
    ASSERT_TRUE(WriteFile(home + "/s.lrc", "[00:01.00]Hello\n"));
    ASSERT_TRUE(window->AddEntry(Tone("s.wav", 0.2)));
    // Asked afresh each time: the table reads its rows again as the list changes.
    auto lyrics = [&] { return window->table->model()->index(0, PlaylistTableModel::kLyrics); };
    window->table->viewport()->repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lyrics().data().toString() == "Synced"; }, 5000));
    // A first start leaves the title the room the short columns do not need: the lyrics column
    // is as wide as its title or its icon and word (in the playing row's bold), no wider.
    QStyleOptionViewItem item;
    item.initFrom(window->table);
    const int icon = window->table->style()->pixelMetric(QStyle::PM_SmallIconSize);
    item.decorationSize = QSize(icon, icon);
    const int cell = window->table->itemDelegate()->sizeHint(item, lyrics()).width();
    for (QSize size : {QSize(1600, 900), QSize(1000, 600)}) {
        window->resize(size);
        ASSERT_TRUE(fits()) << size.width() << ": " << header->length() << " in " << viewport->width();
        EXPECT_LE(header->sectionSize(PlaylistTableModel::kLyrics),
                  std::max(header->sectionSizeHint(PlaylistTableModel::kLyrics), cell + 6)) << size.width();
        EXPECT_GE(header->sectionSize(PlaylistTableModel::kLyrics), cell) << size.width();
    }
    // Hidden by the user's choice: the others take its place.
    header->hideSection(PlaylistTableModel::kAlbum);
    EXPECT_TRUE(fits());
    // A fitted table's columns fit again at the next start, keeping which show.
    Open();
    header = window->table->horizontalHeader();
    viewport = window->table->viewport();
    EXPECT_TRUE(header->isSectionHidden(PlaylistTableModel::kAlbum));
    window->resize(1200, 700);
    EXPECT_TRUE(fits());
    // Sized by the user: it stays as they left it, now and at the next start.
    header->resizeSection(PlaylistTableModel::kTitle, 333);
    window->resize(1400, 700);
    QApplication::processEvents();
    EXPECT_EQ(333, header->sectionSize(PlaylistTableModel::kTitle));
    Open();
    window->resize(1000, 600);
    QApplication::processEvents();
    EXPECT_EQ(333, window->table->horizontalHeader()->sectionSize(PlaylistTableModel::kTitle));
}

TEST_F(DesktopTableTest, TheLyricsIconShowsOnASelectedRowInLightAndDarkAndAloneWhenTheWordDoesNotFit) {
    ASSERT_TRUE(WriteFile(home + "/s.lrc", "[00:01.00]Hello\n"));
    ASSERT_TRUE(window->AddEntry(Tone("s.wav", 0.2)));
    QAbstractItemModel* model = window->table->model();
    window->table->viewport()->repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->index(0, PlaylistTableModel::kLyrics).data().toString() == "Synced"; }, 5000));
    SelectShown(0);
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Base, QColor(0x23, 0x26, 0x29));
        dark.setColor(group, QPalette::AlternateBase, QColor(0x2a, 0x2e, 0x32));
        dark.setColor(group, QPalette::Text, QColor(0xee, 0xee, 0xee));
        dark.setColor(group, QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
        dark.setColor(group, QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
    }
    const int icon = window->table->style()->pixelMetric(QStyle::PM_SmallIconSize);
    for (const QPalette& palette : {light, dark}) {
        QApplication::setPalette(palette);
        window->table->viewport()->repaint();
        QApplication::processEvents();
        const QImage row = window->table->viewport()->grab().toImage();
        const QRect rect = window->table->visualRect(window->table->model()->index(0, PlaylistTableModel::kLyrics));
        // The selection's own colour, where the cell's end shows nothing but it.
        const QColor background = row.pixelColor(rect.right() - 1, rect.top() + 1);
        // The icon's place at the cell's start: pixels there that stand out of the selection.
        int standing = 0;
        for (int x = rect.left(); x < rect.left() + icon + 6; ++x)
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                const QColor p = row.pixelColor(x, y);
                if (std::abs(p.red() - background.red()) + std::abs(p.green() - background.green()) +
                        std::abs(p.blue() - background.blue()) > 150)
                    ++standing;
            }
        EXPECT_GT(standing, icon * icon / 4) << (&palette == &light ? "light" : "dark");
    }
    QApplication::setPalette(light);

    // A little too narrow for the word: the icon alone, no start of it and "…" beside it.
    const QModelIndex cell = model->index(0, PlaylistTableModel::kLyrics);
    QStyleOptionViewItem item;
    item.initFrom(window->table);
    item.decorationSize = QSize(icon, icon);
    const int whole = window->table->itemDelegate(cell)->sizeHint(item, cell).width();
    window->table->horizontalHeader()->resizeSection(PlaylistTableModel::kLyrics, whole - 4);
    QApplication::processEvents();
    const QImage row = window->table->viewport()->grab().toImage();
    const QRect rect = window->table->visualRect(cell);
    const QColor background = row.pixelColor(rect.right() - 1, rect.top() + 1);
    int beside = 0;
    for (int x = rect.left() + icon + 6; x < rect.right() - 2; ++x)
        for (int y = rect.top() + 3; y < rect.bottom() - 2; ++y) {
            const QColor p = row.pixelColor(x, y);
            if (std::abs(p.red() - background.red()) + std::abs(p.green() - background.green()) + std::abs(p.blue() - background.blue()) > 150)
                ++beside;
        }
    EXPECT_EQ(0, beside);
}

TEST_F(DesktopTableTest, ColumnsAreKept) {
    QHeaderView* header = window->table->horizontalHeader();
    header->hideSection(PlaylistTableModel::kAlbum);
    header->showSection(PlaylistTableModel::kFile);
    header->resizeSection(PlaylistTableModel::kArtist, 222);
    Open();
    header = window->table->horizontalHeader();
    EXPECT_TRUE(header->isSectionHidden(PlaylistTableModel::kAlbum));
    EXPECT_FALSE(header->isSectionHidden(PlaylistTableModel::kFile));
    EXPECT_EQ(222, header->sectionSize(PlaylistTableModel::kArtist));
}

}  // namespace
}  // namespace vl::test
