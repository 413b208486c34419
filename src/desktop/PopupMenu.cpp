/*
 * Turns a table of captions and commands into a named popup menu with one action per row; a row
 * with a command runs it when triggered, and the item is greyed out while it runs if the row asks
 * for that.
 */
#include "desktop/PopupMenu.h"

#include "desktop/QtText.h"

#include <QAction>
#include <QMenu>

namespace tessaro::desktop {

std::unique_ptr<QMenu> makePopupMenu(QWidget& parent, std::string_view name, const std::vector<PopupMenuItem>& items)
{
    auto menu = std::make_unique<QMenu>(&parent);
    menu->setObjectName(fromUtf8(name));
    for (const PopupMenuItem& item : items) {
        QAction* action = menu->addAction(fromUtf8(item.caption));
        if (!item.command)
            continue;
        // The command is copied into the handler, so the table can go away once the menu is built;
        // the action is the connection's context, so the handler goes with it.
        QObject::connect(action, &QAction::triggered, action,
                         [action, command = item.command, greyed = item.greyedWhileRunning] {
                             if (greyed)
                                 action->setEnabled(false);
                             command();
                             if (greyed)
                                 action->setEnabled(true);
                         });
    }
    return menu;
}

} // namespace tessaro::desktop
