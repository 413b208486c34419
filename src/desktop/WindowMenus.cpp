#include "desktop/WindowMenus.h"

#include "desktop/PopupMenu.h"
#include "desktop/rules/RuleEditor.h"

#include <QMenu>

namespace tessaro::desktop {

std::unique_ptr<QMenu> makeCardAreaMenu(QWidget& window, const HousekeepingCommands& housekeeping,
                                        std::function<void()> priceHistory)
{
    // The trailing blanks belong to two captions. "设置开机启动 " does what
    // the monitor list's item of that name does, so that it is not an item
    // that silently does nothing.
    return makePopupMenu(window, CardAreaMenuName,
                         {
                             {"设置开机启动 ", housekeeping.startWithSystem},
                             {"检查更新", housekeeping.checkForUpdate},
                             {"反馈建议", housekeeping.sendFeedback},
                             {"帮助 ", housekeeping.openHelpDocument},
                             // The service is asked while the window answers.
                             {.caption = "价格走势", .command = std::move(priceHistory), .greyedWhileRunning = true},
                         });
}

std::unique_ptr<QMenu> makeMonitorListMenu(QWidget& window, desktop::rules::RuleEditor& editor,
                                           const HousekeepingCommands& housekeeping)
{
    return makePopupMenu(
        window, MonitorListMenuName,
        {
            // The window answers while the upload waits for
            // the service; the item cannot start a second one
            // meanwhile.
            {.caption = "上传云端", .command = [&editor] { editor.uploadList(); }, .greyedWhileRunning = true},
            {"复制单条", [&editor] { editor.copyEntry(); }},
            {"复制全部", [&editor] { editor.copyAllEntries(); }},
            {"粘贴", [&editor] { editor.pasteEntries(); }},
            {"删除", [&editor] { editor.deleteEntry(); }},
            {"设置开机启动", housekeeping.startWithSystem},
            {"检查更新", housekeeping.checkForUpdate},
            {"反馈建议", housekeeping.sendFeedback},
            {"帮助", housekeeping.openHelpDocument},
            // Tries the selected rule on past deals; the
            // window answers while the service is asked.
            {.caption = "试一试", .command = [&editor] { editor.tryEntry(); }, .greyedWhileRunning = true},
        });
}

} // namespace tessaro::desktop
