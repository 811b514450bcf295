#pragma once
// The desktop layout's Preferences: one dialog with the option pages listed at its side (object
// name "pageList"), the chosen page beside the list, and OK ("done"), Cancel ("cancel") and Apply
// ("apply") under them. They are the same pages as the device's sheet. A page is filled the
// first time it is shown; Apply and OK write every filled page back. Cancel takes back what
// Apply wrote since the dialog opened: each page has a twin, filled when the dialog opened and
// never shown, that writes the values of that moment again.
#include <QDialog>

#include <vector>

class QDialogButtonBox;
class QListWidget;
class QStackedWidget;

namespace vl {

class PropertyPage;

class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    explicit PreferencesDialog(QWidget* owner);

    // The dialog owns both; twin is filled at once.
    void AddPage(PropertyPage* page, PropertyPage* twin);
    int PageCount() const { return static_cast<int>(pages_.size()); }
    PropertyPage* Page(int index) const { return pages_[index].page; }
    void SetCurrentPage(int index);
    QListWidget* PageList() const { return list_; }

    // Writes every filled page back, then tells applied().
    void Apply();
    void accept() override;
    void reject() override;

signals:
    // The settings changed (Apply, OK, or Cancel after an Apply): the window takes them up.
    void applied();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Entry {
        PropertyPage* page;
        PropertyPage* twin;
        bool filled = false;
        bool applied = false;
    };
    void Activate(int index);

    std::vector<Entry> pages_;
    QListWidget* list_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    QWidget* owner_;
    int active_ = -1;
};

}  // namespace vl
