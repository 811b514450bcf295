#include "platform/qt/page_tabs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTabBar>
#include <QToolButton>
#include <algorithm>
#include <vector>

namespace vl {

namespace {

// A tab bar that tells the width each tab wants, shown or not.
class Bar : public QTabBar {
public:
    using QTabBar::QTabBar;
    using QTabBar::tabSizeHint;
};

}  // namespace

PageTabs::PageTabs(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new Bar(this));
    setUsesScrollButtons(false);
    // Only a single tab wider than the whole bar is ever shortened.
    tabBar()->setElideMode(Qt::ElideRight);
    arrows_ = new QWidget(this);
    auto* row = new QHBoxLayout(arrows_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    previous_ = new QToolButton(arrows_);
    next_ = new QToolButton(arrows_);
    previous_->setObjectName(QStringLiteral("previousPage"));
    next_->setObjectName(QStringLiteral("nextPage"));
    // Text, so that the arrows grow with the dialog's font.
    previous_->setText(QStringLiteral("\u25C0"));
    next_->setText(QStringLiteral("\u25B6"));
    previous_->setToolTip(QStringLiteral("Previous page"));
    next_->setToolTip(QStringLiteral("Next page"));
    for (QToolButton* arrow : {previous_, next_}) {
        arrow->setAutoRaise(true);
        arrow->setFocusPolicy(Qt::NoFocus);
        row->addWidget(arrow);
    }
    connect(previous_, &QToolButton::clicked, this, [this] { Step(-1); });
    connect(next_, &QToolButton::clicked, this, [this] { Step(1); });
    setCornerWidget(arrows_, Qt::BottomRightCorner);
    arrows_->hide();
    connect(this, &QTabWidget::currentChanged, this, [this] { Fit(); });
}

int PageTabs::TabWidth(int index) const { return static_cast<Bar*>(tabBar())->tabSizeHint(index).width(); }

void PageTabs::Step(int by) {
    const int to = currentIndex() + by;
    if (to >= 0 && to < count()) setCurrentIndex(to);
}

void PageTabs::resizeEvent(QResizeEvent* e) {
    QTabWidget::resizeEvent(e);
    Fit();
}

void PageTabs::tabInserted(int index) {
    QTabWidget::tabInserted(index);
    Fit();
}

void PageTabs::tabRemoved(int index) {
    QTabWidget::tabRemoved(index);
    Fit();
}

bool PageTabs::event(QEvent* e) {
    const bool handled = QTabWidget::event(e);
    // The tabs' sizes follow the font and the style.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) Fit();
    return handled;
}

void PageTabs::Fit() {
    const int n = count();
    if (fitting_ || n == 0) return;
    fitting_ = true;
    std::vector<int> widths(n);
    int total = 0;
    for (int i = 0; i < n; ++i) total += widths[i] = TabWidth(i);
    const int current = std::max(0, currentIndex());
    if (total <= width()) {
        first_ = 0;
        last_ = n - 1;
        arrows_->hide();
    } else {
        const int room = width() - arrows_->sizeHint().width();
        // From where the run started before, moved only as far as the current tab needs.
        int first = std::min(first_, current);
        int used = 0;
        for (int i = first; i <= current; ++i) used += widths[i];
        while (used > room && first < current) used -= widths[first++];
        int last = current;
        while (last + 1 < n && used + widths[last + 1] <= room) used += widths[++last];
        while (first > 0 && used + widths[first - 1] <= room) used += widths[--first];
        first_ = first;
        last_ = last;
        previous_->setEnabled(current > 0);
        next_->setEnabled(current < n - 1);
        arrows_->show();
    }
    // On the bar itself: the tab widget's own call also picks the page of a tab it shows.
    for (int i = 0; i < n; ++i)
        if (tabBar()->isTabVisible(i) != (i >= first_ && i <= last_)) tabBar()->setTabVisible(i, i >= first_ && i <= last_);
    fitting_ = false;
}

}  // namespace vl
