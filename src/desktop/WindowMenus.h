#pragma once

#include <functional>
#include <memory>
#include <string_view>

class QMenu;
class QWidget;

namespace tessaro::desktop::rules {
class RuleEditor;
} // namespace tessaro::desktop::rules

namespace tessaro::desktop {

/// The card area's popup menu, opened by a right press on the card area or
/// on a card.
inline constexpr std::string_view CardAreaMenuName = "列表框右键";
/// The monitor list's popup menu, opened by a right click on the list.
inline constexpr std::string_view MonitorListMenuName = "监控列表右键";

/// The housekeeping commands that both popup menus end with.
struct HousekeepingCommands {
    std::function<void()> startWithSystem;
    std::function<void()> checkForUpdate;
    std::function<void()> sendFeedback;
    std::function<void()> openHelpDocument;
};

/// The card area's menu, a child of `window`; its items run `housekeeping`,
/// and "价格走势" runs `priceHistory` (for the card the menu was opened on).
std::unique_ptr<QMenu> makeCardAreaMenu(QWidget& window, const HousekeepingCommands& housekeeping,
                                        std::function<void()> priceHistory);

/// The monitor list's menu, a child of `window`: the rule commands of
/// `editor`, then `housekeeping`.
std::unique_ptr<QMenu> makeMonitorListMenu(QWidget& window, desktop::rules::RuleEditor& editor,
                                           const HousekeepingCommands& housekeeping);

} // namespace tessaro::desktop
