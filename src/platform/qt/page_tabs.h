#pragma once
// Tabs whose labels are never cut: when the bar cannot hold every tab, it shows the run of
// whole tabs around the current page and two arrows beside it step to the page before or
// after (the run follows), instead of a bar scrolled to a tab half hidden under its arrows.
#include <QTabWidget>

class QToolButton;

namespace vl {

class PageTabs : public QTabWidget {
    Q_OBJECT

public:
    explicit PageTabs(QWidget* parent = nullptr);

    // The width tab `index` takes when it is shown.
    int TabWidth(int index) const;
    // The first and last tab the bar shows now.
    int FirstShown() const { return first_; }
    int LastShown() const { return last_; }
    QToolButton* PreviousArrow() const { return previous_; }
    QToolButton* NextArrow() const { return next_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
    bool event(QEvent* e) override;

private:
    // Shows the run of whole tabs that holds the current one.
    void Fit();
    void Step(int by);

    QWidget* arrows_;
    QToolButton* previous_;
    QToolButton* next_;
    int first_ = 0;
    int last_ = -1;
    bool fitting_ = false;
};

}  // namespace vl
