/*
 * Builds Qt menus from MenuEntry tables, recursing into sub-menus. Each command action is tagged
 * with its id as both object name and data, which GroupChoices and SetCheckMarks use to find it
 * again.
 */
#include "platform/qt/command_table.h"

#include <QActionGroup>

namespace vl {

void FillMenu(QMenu* menu, const MenuEntry* entries, int count, CommandText textOf) {
    for (int i = 0; i < count; ++i) {
        const MenuEntry& entry = entries[i];
        if (entry.id == 0) {
            menu->addSeparator();
        } else if (entry.sub) {
            QMenu* sub = menu->addMenu(QString::fromLatin1(entry.text));
            sub->setObjectName(QString::fromLatin1(entry.name ? entry.name : entry.text));
            FillMenu(sub, entry.sub, entry.subCount, textOf);
        } else {
            const char* text = entry.text ? entry.text : textOf(entry.id);
            QAction* action = menu->addAction(QString::fromLatin1(text ? text : ""));
            action->setObjectName(QString::number(entry.id));
            action->setData(entry.id);
        }
    }
}

void MenuCommands(const MenuEntry* entries, int count, std::vector<int>& ids) {
    for (int i = 0; i < count; ++i) {
        // A sub-menu row contributes only its items, and a separator contributes nothing.
        if (entries[i].sub) MenuCommands(entries[i].sub, entries[i].subCount, ids);
        else if (entries[i].id != 0) ids.push_back(entries[i].id);
    }
}

void GroupChoices(QMenu* menu, const int* ids, int count) {
    QActionGroup* group = nullptr;
    for (int i = 0; i < count; ++i) {
        auto* action = menu->findChild<QAction*>(QString::number(ids[i]));
        if (!action || action->actionGroup()) continue;
        // The group is created for the first action found and parented like it, so items from
        // different sub-menus share one exclusive group. Actions that already belong to a group
        // are left where they are.
        if (!group) group = new QActionGroup(action->parent());
        action->setCheckable(true);
        group->addAction(action);
    }
}

}  // namespace vl
