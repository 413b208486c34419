#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QMenu;
class QWidget;

namespace tessaro::desktop {

/// One row of a popup menu's table: the item's caption and the command it
/// runs, side by side, so that no caption can be bound to another's command.
struct PopupMenuItem {
    std::string_view caption;
    /// Runs when the item is chosen; an empty command makes an item that
    /// does nothing.
    std::function<void()> command;
    /// Greys the item out while its command runs: for a command that waits
    /// while the window answers, so that the item cannot start it twice.
    bool greyedWhileRunning = false;
};

/// A popup menu named `name`, a child of `parent` (for the parent's looks),
/// with one item per row of `items`, in their order.
std::unique_ptr<QMenu> makePopupMenu(QWidget& parent, std::string_view name, const std::vector<PopupMenuItem>& items);

} // namespace tessaro::desktop
