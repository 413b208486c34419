/*
 * Builds the messages about rules whose push target is bent, and unticks such rules in the monitor
 * list. ruleLabel and ruleLabels turn rule words into the quoted labels that every message reuses,
 * and each message quotes the same shape rule. untickBentRules edits the list rows in place and
 * folds every rule it touched into one notice.
 */
#include "monitor/BentPushTargets.h"

#include "controls/MainWindowControls.h"
#include "monitor/MonitorAlert.h"
#include "monitor/MonitorEntry.h"

namespace tessaro::monitor {

namespace {

// Messages name this many rules at most; a list of hundreds helps no one.
constexpr std::size_t NamedRules = 10;

constexpr std::string_view ShapeRule = "息知和即时达的key只含字母、数字和 . - _，WxPusher的UID为“UID_”加字母和数字";

} // namespace

std::string ruleLabel(std::string_view words)
{
    if (words.empty())
        return "无监控词的监控";
    return "“" + std::string(words) + "”";
}

std::string ruleLabels(const std::vector<std::string>& words)
{
    std::string labels;
    // Only the first NamedRules words get a label; with 12 words the ten labels are followed by "等
    // 12 条", which gives the total rather than the rest.
    for (std::size_t i = 0; i < words.size() && i < NamedRules; ++i) {
        if (i > 0)
            labels += "、";
        labels += ruleLabel(words[i]);
    }
    if (words.size() > NamedRules)
        labels += "等 " + std::to_string(words.size()) + " 条";
    return labels;
}

std::string malformedPushKeyMessage(std::string_view words)
{
    return "监控" + ruleLabel(words) + "的推送key不是推送服务发放的格式（" + std::string(ShapeRule)
         + "），未发送测试消息，也未加入监控";
}

std::string refusedPasteMessage(const std::vector<std::string>& words)
{
    return "以下监控的推送目标不是推送服务发放的格式（" + std::string(ShapeRule) + "），未粘贴：" + ruleLabels(words);
}

std::vector<std::string> untickBentRules(controls::ControlState& controls)
{
    std::vector<std::string> unticked;
    const std::vector<controls::ReportRow> rows = controls.rows(controls::MonitorReportList);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        MonitorEntry entry = MonitorEntry::fromRow(rows[i]);
        if (!entry.active || !isBentPushTarget(entry.pushTarget))
            continue;
        controls::ReportRow row = rows[i];
        // A zero state image is what RuleView reads as unticked; the row's cells are copied
        // unchanged, so only the tick goes.
        row.stateImage = 0;
        controls.replaceRow(controls::MonitorReportList, static_cast<int>(i), row);
        unticked.push_back(std::move(entry.words));
    }
    if (unticked.empty())
        return {};
    return {"监控列表中" + ruleLabels(unticked) + "的推送目标不是推送服务发放的格式（" + std::string(ShapeRule)
            + "），已取消勾选，不会推送；请重新填写推送key后加入监控"};
}

} // namespace tessaro::monitor
