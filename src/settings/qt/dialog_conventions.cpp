/*
 * Shared layout rules for the player's dialogs in two modes chosen by SetDesktopDialogs. In device
 * mode a dialog has a title line and fills a fixed screen. In desktop mode it is sized to its
 * contents and its buttons sit under the controls. InitFullScreenDialog sets each dialog's size
 * and place, both when it is built and again each time it is shown. DeviceDialog and PropertyPage
 * build the title row and a body layout for callers to fill. PropertySheet holds pages as tabs,
 * initialises each page only when it is first activated, and applies or cancels only pages that
 * were initialised.
 */
#include "settings/qt/dialog_conventions.h"

#include <QApplication>
#include <QScreen>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cwchar>
#include <string>

#include "platform/qt/page_tabs.h"
#include "platform/screen_profile.h"

namespace vl {

namespace {

constexpr int kTitleHeight = 24;  // base pixels: the separator lies at y = 24
constexpr int kMargin = 6;
// The dpi a dialog was laid out at (a desktop window's dpi follows its size).
constexpr char kBuiltAtDpi[] = "versolune-dpi";
// A desktop dialog is sized once, then the user's size stays.
constexpr char kDesktopSized[] = "versolune-sized";
constexpr char kDesktopSize[] = "versolune-desktop-size";

// Most choices are made when a widget is built, so changing this later leaves existing dialogs
// with their built layout while their sizing follows the new value.
bool g_desktopDialogs = false;

bool IsSmallPortraitScreen() {
    if (g_desktopDialogs) return false;
    const ScreenProfile& screen = GetScreenProfile();
    // Only exactly 240 by 320 counts, and desktop mode never counts as the small screen.
    return screen.width == 240 && screen.height == 320;
}

}  // namespace

QString ControlId(int id) { return QString::number(id); }

QString RowControlName(const char* row, const char* what) { return QLatin1String(row) + QLatin1String(what); }

void SetDesktopDialogs(bool on) { g_desktopDialogs = on; }
bool DesktopDialogs() { return g_desktopDialogs; }

int DialogPixels(int n) { return ScaleY(n); }

QPushButton* AddButton(QWidget& parent, const QString& name, const QString& text) {
    auto* button = new QPushButton(text, &parent);
    button->setObjectName(name);
    // In device mode the button is 20 base pixels high, inside the 24-pixel title line;
    // auto-default is off so Enter goes only to the explicit default button.
    if (!g_desktopDialogs) button->setFixedHeight(DialogPixels(kTitleHeight - 4));
    button->setAutoDefault(false);
    return button;
}

QFont DialogFont() {
    if (g_desktopDialogs) return QApplication::font();
    QFont font;
    // The device font is 11 base pixels, scaled vertically for the screen.
    font.setPixelSize(ScaleY(11));
    return font;
}

void InitFullScreenDialog(QWidget& dialog, QWidget* owner) {
    const ScreenProfile& screen = GetScreenProfile();
    dialog.setFont(DialogFont());
    // Recorded so that BuiltAtCurrentDpi can later tell whether the layout is older than a dpi
    // change.
    dialog.setProperty(kBuiltAtDpi, screen.dpiY);
    QWidget* window = owner ? owner->window() : nullptr;
    if (g_desktopDialogs) {
        // Sized for good at its first showing (before it, the contents may not all be there).
        if (dialog.property(kDesktopSized).toBool()) return;
        // The constructor's call runs while the dialog is hidden and sets no mark, so a later call
        // made while it is visible sizes it with all its contents; after that, the user's size is
        // kept.
        if (dialog.isVisible()) dialog.setProperty(kDesktopSized, true);
        // What the contents ask for, a little wider than a bare row of buttons, within the screen;
        // the window manager places it over its owner.
        dialog.setMinimumSize(0, 0);
        // Both limits are cleared so that a fixed size from an earlier setting cannot clip the
        // resize.
        dialog.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        const QScreen* on = window ? window->screen() : QApplication::primaryScreen();
        // With no screen known, an area of 1280 by 800 is assumed.
        const QRect area = on ? on->availableGeometry() : QRect(0, 0, 1280, 800);
        const QSize least = dialog.property(kDesktopSize).toSize();
        // The width is at least 360 and at least any size given through SetDesktopSize; an invalid
        // QSize means no extra minimum.
        const QSize wanted = dialog.sizeHint().expandedTo(QSize(360, 0)).expandedTo(least.isValid() ? least : QSize());
        // Capped at nine tenths of the available area; e.g. a 1000-pixel-high hint on an 800-pixel
        // area becomes 720.
        dialog.resize(std::min(wanted.width(), area.width() * 9 / 10), std::min(wanted.height(), area.height() * 9 / 10));
        return;
    }
    // This branch needs an owner window; without one, the fixed screen size below is used.
    if (screen.followsWindow && window) {
        // A desktop window's dialog covers it, at its dpi, and can be resized like it.
        dialog.setMinimumSize(0, 0);
        dialog.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        dialog.setGeometry(window->geometry());
        return;
    }
    // Device mode: exactly the screen's size, moved to the owner window's top-left corner when
    // there is one.
    dialog.setFixedSize(screen.width, screen.height);
    if (window) dialog.move(window->geometry().topLeft());
}

void SetDesktopSize(QWidget& dialog, QSize size) { dialog.setProperty(kDesktopSize, size); }

bool BuiltAtCurrentDpi(const QWidget& dialog) {
    return dialog.property(kBuiltAtDpi).toInt() == GetScreenProfile().dpiY;
}

QWidget* TopDialogOver(QWidget* window) {
    // Returns the active modal dialog only when window is that dialog or one of its ancestors;
    // otherwise, including when nothing is modal or window is null, it returns window itself.
    QWidget* modal = QApplication::activeModalWidget();
    for (QWidget* up = modal; up && window; up = up->parentWidget())
        if (up == window) return modal;
    return window;
}

void OpenOverTopDialog(QDialog& dialog, QWidget* window) {
    QWidget* owner = TopDialogOver(window);
    // Re-parented only when the owner changes; passing the current flags keeps the dialog a
    // separate window, because setParent without flags would make it a child widget.
    if (dialog.parentWidget() != owner) {
        dialog.setParent(owner, dialog.windowFlags());
        // Back to the window when that dialog ends, so this one outlives it.
        if (owner != window)
            if (auto* ending = qobject_cast<QDialog*>(owner))
                QObject::connect(
                    ending, &QDialog::finished, &dialog,
                    [&dialog, window] {
                        // Visibility is read before re-parenting, because setParent hides the
                        // widget; the dialog is shown again only if it was showing, and the
                        // connection fires once.
                        const bool shown = dialog.isVisible();
                        dialog.setParent(window, dialog.windowFlags());
                        if (shown) dialog.show();
                    },
                    Qt::SingleShotConnection);
    }
    // Sized against its new owner, so it matches the dialog it now sits over.
    InitFullScreenDialog(dialog, owner);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

QHBoxLayout* AddTitleRow(QWidget& parent, QVBoxLayout& layout, const QString& title) {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(ScaleX(kMargin), 0, ScaleX(2), 0);
    auto* label = new QLabel(title, &parent);
    label->setObjectName(QStringLiteral("title"));
    // Named "title" so that DeviceDialog and PropertyPage can find it with findChild and hide it
    // in desktop mode.
    label->setFixedHeight(DialogPixels(kTitleHeight));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    QPalette palette = label->palette();
    // The title text uses the palette's highlight colour.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
    label->setPalette(palette);
    row->addWidget(label, 1);
    layout.addLayout(row);
    // The line under the title belongs to the small portrait screen only.
    if (IsSmallPortraitScreen()) {
        auto* line = new QFrame(&parent);
        line->setObjectName(QStringLiteral("TitleSeparator"));
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setFixedHeight(1);
        layout.addWidget(line);
    }
    return row;
}

long SpinRule::Step(long value, int direction) const {
    // Steps stop at the ends: with min 0, max 10 and step 3, up from 8 gives 10 (8 >= 7), and down
    // from 2 gives 0; testing against max - step means value + step is never computed past max.
    if (direction > 0) return value >= max - step ? max : value + step;
    return value - step < min ? min : value - step;
}

long EditNumber(const QLineEdit& edit) {
    std::wstring text = edit.text().toStdWString();
    // Text without a leading number reads as 0, and trailing text is ignored, e.g. "12ab" gives
    // 12.
    return std::wcstol(text.c_str(), nullptr, 10);
}

QLineEdit* AddNumberEdit(QWidget& parent, QHBoxLayout& row, const QString& editName, const QString& spinName,
                         int maxLength, SpinRule rule) {
    auto* edit = new QLineEdit(&parent);
    edit->setObjectName(editName);
    edit->setMaxLength(maxLength);
    // Wide enough for maxLength + 1 digits plus padding; e.g. a maxLength of 3 gives four widths
    // of '0' plus 10 scaled pixels.
    edit->setFixedWidth(QFontMetrics(edit->font()).horizontalAdvance(QLatin1Char('0')) * (maxLength + 1) + ScaleX(10));
    row.addWidget(edit);
    auto* spin = new QWidget(&parent);
    spin->setObjectName(spinName);
    auto* spinLayout = new QVBoxLayout(spin);
    spinLayout->setContentsMargins(0, 0, 0, 0);
    spinLayout->setSpacing(0);
    // Builds the "up" button and then the "down" one; with auto-repeat, holding a button keeps
    // stepping.
    for (int direction : {1, -1}) {
        auto* button = new QToolButton(spin);
        button->setObjectName(direction > 0 ? QStringLiteral("up") : QStringLiteral("down"));
        button->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
        button->setAutoRepeat(true);
        button->setFixedSize(ScaleX(16), ScaleY(10));
        // Each click reads the edit's current text, so a typed value is stepped from; rule is
        // captured by value, so it stays valid after this function returns.
        QObject::connect(button, &QToolButton::clicked, edit, [edit, rule, direction] {
            edit->setText(QString::number(rule.Step(EditNumber(*edit), direction)));
        });
        spinLayout->addWidget(button);
    }
    row.addWidget(spin);
    return edit;
}

// ---------------------------------------------------------------- DeviceDialog

DeviceDialog::DeviceDialog(int dialogId, const QString& title, Buttons buttons, QWidget* owner)
    : QDialog(owner), owner_(owner) {
    // The object name is the dialog id as text, e.g. "110" for the About box.
    setObjectName(ControlId(dialogId));
    setWindowTitle(title);
    setModal(true);
    setFont(DialogFont());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, ScaleY(kMargin));
    layout->setSpacing(0);
    QHBoxLayout* row = AddTitleRow(*this, *layout, title);
    title_ = findChild<QLabel*>(QStringLiteral("title"));
    body_ = new QVBoxLayout();
    body_->setContentsMargins(ScaleX(kMargin), ScaleY(kMargin), ScaleX(kMargin), 0);
    body_->setSpacing(ScaleY(4));
    // In device mode, the buttons join the title row from AddTitleRow; in desktop mode, row is
    // replaced by a new row under the body, with a stretch pushing the buttons to the right.
    if (g_desktopDialogs) {
        // The window's title names the dialog; the buttons go under the controls.
        title_->hide();
        layout->setContentsMargins(ScaleX(kMargin), ScaleY(kMargin), ScaleX(kMargin), ScaleY(kMargin));
        body_->setContentsMargins(0, 0, 0, ScaleY(kMargin));
        layout->addLayout(body_, 1);
        row = new QHBoxLayout();
        row->addStretch();
        layout->addLayout(row);
    } else {
        layout->addLayout(body_, 1);
    }
    // Cancel is added before Done, so Done ends up rightmost in the row.
    if (buttons == kDoneAndCancel) {
        QPushButton* cancel = AddButton(*this, QStringLiteral("cancel"), QStringLiteral("Cancel"));
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        row->addWidget(cancel);
    }
    // Done is the default button and accepts; on a desktop it is labelled "OK".
    done_ = AddButton(*this, QStringLiteral("done"), g_desktopDialogs ? QStringLiteral("OK") : QStringLiteral("Done"));
    done_->setDefault(true);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(done_);
    // Run here while the dialog is hidden, then again in showEvent, where the desktop size is
    // settled.
    InitFullScreenDialog(*this, owner);
}

void DeviceDialog::showEvent(QShowEvent* event) {
    InitFullScreenDialog(*this, owner_);
    QDialog::showEvent(event);
}

// ---------------------------------------------------------------- PropertyPage

PropertyPage::PropertyPage(int dialogId, const QString& title) : tabTitle_(title) {
    setObjectName(ControlId(dialogId));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, ScaleY(2));
    layout->setSpacing(0);
    AddTitleRow(*this, *layout, title);
    // On a desktop the page keeps its tab title, while its own title line is hidden.
    if (g_desktopDialogs) findChild<QLabel*>(QStringLiteral("title"))->hide();
    body_ = new QVBoxLayout();
    body_->setContentsMargins(ScaleX(kMargin), ScaleY(kMargin), ScaleX(kMargin), 0);
    body_->setSpacing(ScaleY(4));
    layout->addLayout(body_, 1);
}

// ---------------------------------------------------------------- PropertySheet

PropertySheet::PropertySheet(int dialogId, QWidget* owner) : QDialog(owner), owner_(owner) {
    setObjectName(ControlId(dialogId));
    setModal(true);
    setFont(DialogFont());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new PageTabs(this);
    // Device mode puts the tabs at the bottom in document mode; desktop mode puts them on top.
    tabs_->setTabPosition(g_desktopDialogs ? QTabWidget::North : QTabWidget::South);
    tabs_->setDocumentMode(!g_desktopDialogs);
    tabs_->tabBar()->setExpanding(false);
    layout->addWidget(tabs_);
    // One Done for every page, in the corner of the page's title line; on a desktop, Close
    // under the pages (the sheet's pages take effect as they change: nothing to cancel).
    done_ = AddButton(*this, QStringLiteral("done"), g_desktopDialogs ? QStringLiteral("Close") : QStringLiteral("Done"));
    done_->setDefault(true);
    connect(done_, &QPushButton::clicked, this, &PropertySheet::accept);
    if (g_desktopDialogs) {
        layout->setContentsMargins(ScaleX(kMargin), ScaleY(kMargin), ScaleX(kMargin), ScaleY(kMargin));
        auto* row = new QHBoxLayout();
        row->addStretch();
        row->addWidget(done_);
        layout->addLayout(row);
    }
    // Each tab change calls Activate, which does nothing until the sheet is visible.
    connect(tabs_, &QTabWidget::currentChanged, this, &PropertySheet::Activate);
    InitFullScreenDialog(*this, owner);
}

void PropertySheet::AddPage(PropertyPage* page) { tabs_->addTab(page, page->TabTitle()); }

int PropertySheet::PageCount() const { return tabs_->count(); }

// Every tab is added through AddPage, which is what makes the cast hold.
PropertyPage* PropertySheet::Page(int index) const { return static_cast<PropertyPage*>(tabs_->widget(index)); }

// An active_ of -1 means no page is active, which is the case before the first showing and after
// Close.
PropertyPage* PropertySheet::CurrentPage() const { return active_ < 0 ? nullptr : Page(active_); }

void PropertySheet::SetCurrentPage(int index) { tabs_->setCurrentIndex(index); }

void PropertySheet::Activate(int index) {
    // Nothing is shown before the sheet opens: the first page is initialised in showEvent.
    if (!isVisible() || index == active_) return;
    // The page being left gets OnKillActive before active_ moves on.
    if (PropertyPage* old = CurrentPage()) old->OnKillActive();
    active_ = index;
    PropertyPage* page = CurrentPage();
    if (!page) return;
    // OnInitDialog runs once per page, on its first activation, and never for pages the user does
    // not open.
    if (!page->initialised_) {
        page->initialised_ = true;
        page->OnInitDialog();
    }
    page->OnSetActive();
}

void PropertySheet::showEvent(QShowEvent* event) {
    InitFullScreenDialog(*this, owner_);
    QDialog::showEvent(event);
    // The first showing activates the current tab, because Activate ignored tab changes while the
    // sheet was hidden.
    if (active_ < 0) Activate(tabs_->currentIndex());
    // Raised after showing, so the hand-placed Done stays above the tab pages.
    done_->raise();
}

void PropertySheet::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (g_desktopDialogs) return;
    done_->adjustSize();
    // Device mode: Done sits in the top-right corner, 2 scaled pixels in from the right and the
    // top.
    done_->move(event->size().width() - done_->width() - ScaleX(2), ScaleY(2));
    done_->raise();
}

void PropertySheet::Close(bool apply) {
    // The current page gets OnKillActive first; then each initialised page gets OnApply or
    // OnQueryCancel, and pages never shown get neither.
    if (PropertyPage* page = CurrentPage()) page->OnKillActive();
    for (int i = 0; i < PageCount(); ++i) {
        if (!Page(i)->initialised_) continue;
        if (apply) Page(i)->OnApply();
        else Page(i)->OnQueryCancel();
    }
    // Reset so that a later showing activates a page again through showEvent.
    active_ = -1;
}

void PropertySheet::accept() {
    // Pages are applied before QDialog::accept ends the dialog.
    Close(true);
    QDialog::accept();
}

void PropertySheet::reject() {
    Close(false);
    QDialog::reject();
}

}  // namespace vl
