/*
 * Implements the monitor list's commands on the main window's controls. addMonitorEntry reads the
 * editor once and takes the sites and shops from the search bar's ticks. It then checks the text
 * with editorProblem, resolves the push key through PushTargetResolver (possibly running a binding
 * test while the window keeps handling events), and finally updates or appends a row. Adding and
 * deleting keep the number column in step through renumberMonitorList. Every failing check ends
 * the add after exactly one message box.
 */
#include "monitor/MonitorList.h"

#include "controls/MainWindowControls.h"
#include "monitor/BentPushTargets.h"
#include "monitor/MonitorLine.h"
#include "monitor/PushTargetResolver.h"
#include "search/PriceFilter.h"

#include <optional>
#include <utility>

namespace tessaro::monitor {

namespace {

struct Choice {
    std::string_view box;
    std::string_view text;
};

// The leading blank on every name but the first makes the concatenation blank-separated: ticking
// 什么值得买 and 慢慢买 gives "什么值得买 慢慢买", while ticking only 白菜哦 gives " 白菜哦" with its blank.
constexpr Choice SiteChoices[] = {
    {controls::ShenmezhidemaiBox, "什么值得买"}, {controls::BaicaioBox, " 白菜哦"},
    {controls::MeidebiBox, " 没得比"},           {controls::ManmanbuyBox, " 慢慢买"},
    {controls::ZhizhizhiBox, " 值值值"},         {controls::JuchaozhiBox, " 聚超值"},
};

constexpr Choice ShopChoices[] = {
    {controls::TaobaoBox, "淘宝"},         {controls::JdBox, " 京东"},
    {controls::PinduoduoBox, " 拼多多"},   {controls::TmallSupermarketBox, " 天猫超市"},
    {controls::OtherPlatformBox, " 其它"},
};

// Names are appended in array order, so the text follows the fixed order of the table, not the
// order the boxes were ticked.
template <std::size_t N>
std::string tickedChoices(const controls::ControlState& controls, const Choice (&choices)[N])
{
    std::string text;
    for (const Choice& choice : choices)
        if (controls.isChecked(choice.box))
            text += choice.text;
    return text;
}

constexpr std::string_view PushFailedTitle = "推送失败";

// The editor as it stood when the button was pressed; the binding test may
// let the user type on meanwhile, and the rule keeps what was pressed for.
struct EditorInput {
    std::string words;
    std::string excludeWords;
    bool priceFilter = false;
    std::string minPrice;
    std::string maxPrice;
    std::string pushKey;
};

EditorInput readEditor(const controls::ControlState& controls)
{
    return {
        .words = controls.text(controls::MonitorWordsBox),
        .excludeWords = controls.text(controls::ExcludeWordsBox),
        .priceFilter = controls.isChecked(controls::MonitorPriceSwitch),
        .minPrice = controls.text(controls::MonitorMinPriceBox),
        .maxPrice = controls.text(controls::MonitorMaxPriceBox),
        .pushKey = controls.text(controls::PushKeyBox),
    };
}

void tell(controls::UiDispatcher& ui, std::string_view text, std::string_view title)
{
    ui.messageBox(text, title, controls::MessageBoxButtons::Ok);
}

// Why the editor's input cannot become a rule, as the message the user is
// shown; empty when it can. Text holding the stored list's own markers
// would be read back at the next start as other cells or rules, and a
// price bound that is not a number would be read as 0 by every pass.
std::string editorProblem(const EditorInput& input)
{
    // Only the words, filter words and push key are checked for markers; the price boxes are
    // checked as numbers instead.
    for (const std::string* text : {&input.words, &input.excludeWords, &input.pushKey})
        if (holdsStoredFormMarker(*text))
            return "监控关键词、过滤词和推送key中不能含有“|-|”“#主换行符#”“#子换行符#”，请重新输入";
    // The price bounds are checked only when the price switch is on, because only then do they go
    // into the rule.
    if (input.priceFilter) {
        if (!input.minPrice.empty() && !search::isPriceBound(input.minPrice))
            return "最低价格“" + input.minPrice + "”不是数字，请重新输入";
        if (!input.maxPrice.empty() && !search::isPriceBound(input.maxPrice))
            return "最高价格“" + input.maxPrice + "”不是数字，请重新输入";
        // Only a lower bound above the upper one is refused; equal bounds such as 100 and 100
        // pass.
        if (!input.minPrice.empty() && !input.maxPrice.empty()
            && search::numberFromText(input.minPrice) > search::numberFromText(input.maxPrice))
            return "最低价格高于最高价格，请重新输入";
    }
    return {};
}

// The push target of the key, or nothing after the failure has been told.
std::optional<std::string> resolvePushTarget(controls::ControlState& controls, controls::UiDispatcher& ui,
                                             const settings::Settings& settings, std::string_view key,
                                             std::string_view words)
{
    const PushTargetResolver resolver(settings);
    // The current rules are passed so the resolver can compare the key with targets that rules
    // already store.
    PushTargetResolution resolution = resolver.resolveWithoutTest(key, monitorEntries(controls));
    if (resolution.outcome == PushTargetOutcome::NeedsTest) {
        // The test waits for a push service; the window answers meanwhile,
        // but the button cannot start a second add.
        const bool wasEnabled = controls.isEnabled(controls::AddMonitorButton);
        controls.setEnabled(controls::AddMonitorButton, false);
        // Copied because the lambda assigns to resolution, so the target handed to bindingTest
        // must not live inside the object being overwritten.
        const std::string workingTarget = resolution.target;
        ui.runWhileHandlingEvents([&resolution, &resolver, key, &workingTarget] {
            resolution = resolver.bindingTest(key, workingTarget);
        });
        controls.setEnabled(controls::AddMonitorButton, wasEnabled);
    }

    // After the test, NeedsTest and Unresolved both fall through to the general message below.
    switch (resolution.outcome) {
    case PushTargetOutcome::Resolved:
        return std::move(resolution.target);
    case PushTargetOutcome::UnknownUid:
        tell(ui, "UID填写错误", PushFailedTitle);
        return std::nullopt;
    case PushTargetOutcome::NotSubscribed:
        tell(ui, "需要先扫码关注频道才能推送成功哦", PushFailedTitle);
        // The QR picture stays visible until the next add hides it at its start.
        controls.setVisible(controls::WxPusherQrPicture, true);
        return std::nullopt;
    case PushTargetOutcome::Malformed:
        tell(ui, malformedPushKeyMessage(words), PushFailedTitle);
        return std::nullopt;
    case PushTargetOutcome::NeedsTest:
    case PushTargetOutcome::Unresolved:
        break;
    }
    tell(ui, "请检查您填写的推送内容是否符合规范！", PushFailedTitle);
    return std::nullopt;
}

} // namespace

std::string sitesFromSearchBar(const controls::ControlState& controls)
{
    return tickedChoices(controls, SiteChoices);
}

std::string shopsFromSearchBar(const controls::ControlState& controls)
{
    return tickedChoices(controls, ShopChoices);
}

std::vector<MonitorEntry> monitorEntries(const controls::ControlState& controls)
{
    std::vector<MonitorEntry> entries;
    for (const controls::ReportRow& row : controls.rows(controls::MonitorReportList))
        entries.push_back(MonitorEntry::fromRow(row));
    return entries;
}

void addMonitorEntry(controls::ControlState& controls, controls::UiDispatcher& ui, const settings::Settings& settings)
{
    // Hides a QR picture left by an earlier add that failed for want of a subscription.
    controls.setVisible(controls::WxPusherQrPicture, false);
    const EditorInput input = readEditor(controls);

    // The sites and shops come from the search bar's ticks, not from the editor, and an empty
    // choice stops the add before any push key is tested.
    const std::string sites = sitesFromSearchBar(controls);
    if (sites.empty()) {
        tell(ui, "请至少选择一个需要监控的平台", "");
        return;
    }
    const std::string shops = shopsFromSearchBar(controls);
    if (shops.empty()) {
        tell(ui, "请至少选择一个需要监控的电商平台", "");
        return;
    }

    if (const std::string problem = editorProblem(input); !problem.empty()) {
        tell(ui, problem, "注意");
        return;
    }

    const std::optional<std::string> pushTarget =
        resolvePushTarget(controls, ui, settings, input.pushKey, input.words);
    if (!pushTarget)
        return;

    // A rule is its words and push target: the same pair updates its row
    // in place (read now: the list may have changed during the test).
    const std::vector<MonitorEntry> entries = monitorEntries(controls);
    // The match is on exact, untrimmed text. The row keeps its position and number, so no
    // renumbering follows the replace.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].words != input.words || entries[i].pushTarget != *pushTarget)
            continue;
        MonitorEntry entry = entries[i];
        entry.excludeWords = input.excludeWords;
        // With the switch off, an updated rule keeps its old bounds, while a new rule gets none
        // (empty means unbounded).
        if (input.priceFilter) {
            entry.minPrice = input.minPrice;
            entry.maxPrice = input.maxPrice;
        }
        entry.sites = sites;
        entry.shops = shops;
        // Re-adding an unticked rule ticks it again.
        entry.active = true;
        controls.replaceRow(controls::MonitorReportList, static_cast<int>(i), entry.toRow());
        return;
    }

    // The new entry's number is left empty here and filled by the renumbering after the append.
    MonitorEntry entry;
    entry.words = input.words;
    entry.excludeWords = input.excludeWords;
    if (input.priceFilter) {
        entry.minPrice = input.minPrice;
        entry.maxPrice = input.maxPrice;
    }
    entry.sites = sites;
    entry.shops = shops;
    entry.pushTarget = *pushTarget;
    entry.active = true;
    controls.appendRow(controls::MonitorReportList, entry.toRow());
    renumberMonitorList(controls);
}

void deleteMonitorEntry(controls::ControlState& controls)
{
    // A negative index means no row is selected.
    const int selected = controls.selectedRow(controls::MonitorReportList);
    if (selected < 0)
        return;
    controls.removeRow(controls::MonitorReportList, selected);
    renumberMonitorList(controls);
}

void loadEntryIntoEditor(controls::ControlState& controls)
{
    const int selected = controls.selectedRow(controls::MonitorReportList);
    const std::vector<controls::ReportRow> rows = controls.rows(controls::MonitorReportList);
    // The selection is checked against the rows as they are now, so a stale index does nothing.
    if (selected < 0 || static_cast<std::size_t>(selected) >= rows.size())
        return;
    const MonitorEntry entry = MonitorEntry::fromRow(rows[static_cast<std::size_t>(selected)]);
    controls.setText(controls::MonitorWordsBox, entry.words);
    controls.setText(controls::ExcludeWordsBox, entry.excludeWords);
    controls.setText(controls::MonitorMinPriceBox, entry.minPrice);
    controls.setText(controls::MonitorMaxPriceBox, entry.maxPrice);
    // The box receives the stored push target as it stands, channel prefix included, not a bare
    // key.
    controls.setText(controls::PushKeyBox, entry.pushTarget);
}

void renumberMonitorList(controls::ControlState& controls)
{
    const std::vector<controls::ReportRow> rows = controls.rows(controls::MonitorReportList);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        controls::ReportRow row = rows[i];
        // A row without cells gets one, so that NumberColumn (index 0) exists to write to.
        if (row.cells.empty())
            row.cells.resize(1);
        // Rows already carrying the right number are skipped. Deleting row 2 of 4, for example,
        // rewrites only the two rows below it.
        if (row.cells[NumberColumn] == number)
            continue;
        row.cells[NumberColumn] = number;
        controls.replaceRow(controls::MonitorReportList, static_cast<int>(i), row);
    }
}

void showMonitorWordsHint(controls::ControlState& controls)
{
    // Replaces whatever the status bar held; nothing restores the earlier text here.
    controls.setText(controls::MainStatusBar, MonitorWordsHint);
}

} // namespace tessaro::monitor
