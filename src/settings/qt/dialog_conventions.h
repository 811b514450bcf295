#pragma once
// What every dialog and option page of the player shares: full-screen on the device screen, a
// title static (object name "title") in the highlight colour at the top with a separator line
// under it on a 240 x 320 screen only, a Done button ("done") and, where the dialog has one,
// Cancel ("cancel"). Every control has an object name that says what it is ("scrollTitle"); a
// control made from a table's row is named after the row ("surroundEnabled", "equalizerBand3").
// Numbers name only dialogs and pages (their dialog ids) and the controls whose id is also a
// command.
//
// PropertySheet/PropertyPage: a modal sheet with its tabs along the bottom edge and one Done
// button for all pages. A page is initialised the first time it is shown; Done applies the
// pages that were initialised, in order, and nothing else; closing the sheet any other way
// (Escape, the window manager) applies nothing. A desktop sheet (the effects, which take effect
// as they change) has its tabs at the top and Close at the bottom; its pages show no title line
// (the tab names them).
#include <QDialog>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace vl {

// The object name of a dialog or page: its dialog id; of a control whose id is a command: the id.
QString ControlId(int id);
// The object name of a control made from a row: the row's name and what the control is of it,
// e.g. "surround" and "Enabled".
QString RowControlName(const char* row, const char* what);

// The desktop layout's dialogs: sized to their contents, transient for the window (never laid
// over it), in the desktop's font, their buttons at the bottom (OK, Cancel), no title line of
// their own. Off (the device's dialogs) unless the desktop layout turns it on.
void SetDesktopDialogs(bool on);
bool DesktopDialogs();
// The dialog font: 8 points at the device screen's resolution.
QFont DialogFont();
// A length of n base pixels on the device screen (vertical resolution).
int DialogPixels(int n);

// A push button with the object name `name`, as high as the title row's buttons.
QPushButton* AddButton(QWidget& parent, const QString& name, const QString& text);

// Sizes a dialog to the device screen and places it over its owner's window; on a desktop
// (the profile follows the window) it takes the owner window's place and size, resizable. With
// the desktop layout's dialogs it gets the size its contents ask for, once, within the screen.
void InitFullScreenDialog(QWidget& dialog, QWidget* owner);
// The least size a desktop dialog opens at, for one whose controls are placed by hand (its
// layout cannot tell what it needs). Set before the dialog is first sized.
void SetDesktopSize(QWidget& dialog, QSize size);
// Whether the dialog was laid out at the dpi the profile has now (a kept dialog that was not
// is made again).
bool BuiltAtCurrentDpi(const QWidget& dialog);
// The modal dialog open over window (the one a command from it comes from), else window.
QWidget* TopDialogOver(QWidget* window);
// Shows a modeless dialog over the top dialog of window, active, so that a modal dialog it was
// opened from does not block it; when that dialog ends, this one goes back to window.
void OpenOverTopDialog(QDialog& dialog, QWidget* window);

// Adds the title row (static "title", then whatever the caller adds to the returned row) and, on a
// 240 x 320 screen, the separator line under it, to the top of layout.
QHBoxLayout* AddTitleRow(QWidget& parent, QVBoxLayout& layout, const QString& title);

// The arrows of a number edit (the edit has no buddy value: each step rewrites its text). Up
// adds step, and any value of max - step or more becomes max; down subtracts step, not below min.
struct SpinRule {
    int step, min, max;
    long Step(long value, int direction) const;
};
// Adds to row: the edit (object name editName, at most maxLength characters) and its spin
// (object name spinName, with the buttons "up" and "down").
QLineEdit* AddNumberEdit(QWidget& parent, QHBoxLayout& row, const QString& editName, const QString& spinName,
                         int maxLength, SpinRule rule);
// The base-10 value at the start of an edit's text (0 for text that is not a number).
long EditNumber(const QLineEdit& edit);

// A full-screen dialog: title row with Cancel ("cancel", optional) and Done ("done") at the
// right (a desktop dialog: a bottom row with Cancel and OK, the same objects). Done calls
// accept(), Cancel and Escape reject(); derived dialogs override accept() to check their input
// before closing.
class DeviceDialog : public QDialog {
    Q_OBJECT
public:
    enum Buttons { kDoneOnly = 1, kDoneAndCancel = 3 };
    DeviceDialog(int dialogId, const QString& title, Buttons buttons, QWidget* owner);

    // The layout below the title, for the dialog's controls.
    QVBoxLayout* Body() const { return body_; }
    QLabel* Title() const { return title_; }
    QPushButton* DoneButton() const { return done_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* owner_;
    QVBoxLayout* body_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* done_ = nullptr;
};

// One page of a property sheet (object name = its dialog id).
class PropertyPage : public QWidget {
    Q_OBJECT
public:
    PropertyPage(int dialogId, const QString& title);

    QVBoxLayout* Body() const { return body_; }
    QString TabTitle() const { return tabTitle_; }
    bool IsInitialised() const { return initialised_; }

    // The notifications of the sheet: the first showing (fill the controls), every showing and
    // hiding, Done (read the controls back) and a close without Done.
    virtual void OnInitDialog() {}
    virtual void OnSetActive() {}
    virtual void OnKillActive() {}
    virtual void OnApply() {}
    virtual void OnQueryCancel() {}

private:
    friend class PropertySheet;
    QString tabTitle_;
    QVBoxLayout* body_ = nullptr;
    bool initialised_ = false;
};

class PropertySheet : public QDialog {
    Q_OBJECT
public:
    PropertySheet(int dialogId, QWidget* owner);

    // The sheet owns its pages.
    void AddPage(PropertyPage* page);
    int PageCount() const;
    PropertyPage* Page(int index) const;
    PropertyPage* CurrentPage() const;
    void SetCurrentPage(int index);
    QTabWidget* Tabs() const { return tabs_; }

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Activate(int index);
    // Every initialised page applies (Done) or hears that the sheet closes without it.
    void Close(bool apply);

    QWidget* owner_;
    QTabWidget* tabs_ = nullptr;
    QPushButton* done_ = nullptr;
    int active_ = -1;
};

}  // namespace vl
