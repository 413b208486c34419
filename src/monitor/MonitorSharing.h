#pragma once

#include "controls/ControlState.h"
#include "controls/UiDispatcher.h"

#include <string_view>

namespace tessaro::monitor {

// Sharing rules through the clipboard as MonitorLines: items "复制单条",
// "复制全部" and "粘贴" of the monitor list's popup menu. UI thread.

/// What the copies say once the text is on the clipboard, and its title.
inline constexpr std::string_view CopiedMessage = "您可以粘贴发送给好友帮你挂机监控了";
inline constexpr std::string_view CopiedTitle = "已复制到剪辑版";
/// What a paste says when it is through, under an empty title.
inline constexpr std::string_view PasteDoneMessage = "执行完毕";

/// "复制单条": the selected rule's MonitorLine, without a line end, on the
/// clipboard (the line of an empty row when none is selected), then
/// CopiedMessage.
void copyMonitorEntry(controls::ControlState& controls, controls::UiDispatcher& ui);

/// "复制全部": the MonitorLine of every rule, ticked or not, each followed
/// by CR LF, in list order, on the clipboard; then CopiedMessage.
void copyAllMonitorEntries(controls::ControlState& controls, controls::UiDispatcher& ui);

/// What a paste did to the list.
struct PasteOutcome {
    int updated = 0;  ///< rows whose cells the paste rewrote
    int appended = 0; ///< rows it added at the end
    int refused = 0;  ///< rule lines it refused for a bent push target
};

/// "粘贴": every line of the clipboard's text that is a rule (see
/// parseMonitorLine; others are skipped without notice) rewrites cells 1 to
/// 7 of the first row with the same words and push target, or else of a new
/// row at the end. Ticks stay as they are and a new row comes unticked and
/// unnumbered. A line whose push target is bent (isBentPushTarget) is
/// refused. Then PasteDoneMessage, whatever changed, followed on its next
/// line by the words of the refused rules when there were any.
PasteOutcome pasteMonitorEntries(controls::ControlState& controls, controls::UiDispatcher& ui);

} // namespace tessaro::monitor
