#pragma once
// Commands as rows of one table. A row holds the id that menus, keys, buttons and the
// media-player interface send, the text a menu shows, what runs it, whether its menu item
// carries a check mark, and the keys that send it in the player window and in the lyrics
// window (its accelerator and the desktop's plain and media keys). Menus are lists of ids (with a text of their own only where a menu words a command
// differently); they are built, checked and keyed from the table, so none of them can drift.
#include <QMenu>

#include <cstddef>
#include <vector>

namespace vl {

// A Qt key and whether Ctrl (or Alt) must be held with it; key 0: no key.
struct KeyStroke {
    int key = 0;
    bool ctrl = false;
    bool alt = false;
};

// A key the lyrics window takes on a desktop, with no modifier held, where no accelerator
// takes it (Space, the arrows, a keyboard's media keys); key 0: no key. A key that names a
// state (Play, Pause) sends its command only when the command would change that state.
struct DesktopKey {
    enum When { kAlways, kUnlessPlaying, kWhilePlaying };
    int key = 0;
    When when{};  // kAlways (GCC 12 refuses "= kAlways" in the rows' aggregate initialisation)
};

constexpr int kNotCheckable = -1;

template <class Window>
struct CommandRow {
    int id = 0;
    const char* text = nullptr;
    void (*run)(Window&) = nullptr;
    // kNotCheckable, or 1 / 0: the item is checked / unchecked.
    int (*checked)(const Window&) = nullptr;
    KeyStroke windowKeys[2] = {};    // in the player window
    KeyStroke lyricsKey = {};        // in the lyrics window
    DesktopKey desktopKeys[4] = {};  // in the lyrics window on a desktop
};

template <class Window>
using CommandTable = std::vector<CommandRow<Window>>;

template <class Window>
const CommandRow<Window>* FindCommand(const CommandTable<Window>& table, int id) {
    for (const CommandRow<Window>& row : table)
        if (row.id == id) return &row;
    return nullptr;
}

// A desktop key under the table's rows (no modifier held): 0 when no row has it, the command it
// sends, or kDesktopKeyIdle for a key that names the state the player is in already (Play while
// playing, Pause while not), which is taken and does nothing.
constexpr int kDesktopKeyIdle = -1;
template <class Window>
int DesktopKeyCommand(const CommandTable<Window>& table, int key, bool playing) {
    for (const CommandRow<Window>& row : table) {
        for (const DesktopKey& k : row.desktopKeys) {
            if (!k.key || k.key != key) continue;
            if ((k.when == DesktopKey::kUnlessPlaying && playing) || (k.when == DesktopKey::kWhilePlaying && !playing))
                return kDesktopKeyIdle;
            return row.id;
        }
    }
    return 0;
}

// One menu item: id 0 is a separator; a non-null sub is a sub-menu of subCount items, named
// `name` (else its text). A null text is the command's own.
struct MenuEntry {
    int id = 0;
    const char* text = nullptr;
    const MenuEntry* sub = nullptr;
    int subCount = 0;
    const char* name = nullptr;
};

template <size_t N>
constexpr MenuEntry SubMenu(const char* text, const MenuEntry (&items)[N], const char* name = nullptr) {
    return MenuEntry{-1, text, items, static_cast<int>(N), name};
}

// Fills a menu with the entries: actions named and carrying their command id; textOf gives
// a command's text where an entry has none.
using CommandText = const char* (*)(int id);
void FillMenu(QMenu* menu, const MenuEntry* entries, int count, CommandText textOf);
template <size_t N>
void FillMenu(QMenu* menu, const MenuEntry (&entries)[N], CommandText textOf) {
    FillMenu(menu, entries, static_cast<int>(N), textOf);
}

// Every command id of the menu's entries, sub-menus included, in order.
void MenuCommands(const MenuEntry* entries, int count, std::vector<int>& ids);

// The check marks of a menu and its sub-menus: stateOf(id) is kNotCheckable (the item is left
// alone), 1 or 0. With onlyChecked, only checked items become checkable.
template <class StateOf>
void SetCheckMarks(QMenu* menu, StateOf stateOf, bool onlyChecked) {
    for (QAction* action : menu->findChildren<QAction*>()) {
        const int id = action->data().toInt();
        if (!id) continue;
        const int state = stateOf(id);
        if (state == kNotCheckable || (onlyChecked && state != 1)) continue;
        action->setCheckable(true);
        action->setChecked(state == 1);
    }
}

// One choice of several (the repeat modes, the show modes): the menu's items of these ids, in
// its sub-menus too, become one exclusive group and carry radio marks.
void GroupChoices(QMenu* menu, const int* ids, int count);
template <size_t N>
void GroupChoices(QMenu* menu, const int (&ids)[N]) {
    GroupChoices(menu, ids, static_cast<int>(N));
}

}  // namespace vl
