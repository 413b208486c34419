#include "cli/RulesCommand.h"

#include "settings/ConfigStore.h"
#include "platform/DataDirectory.h"
#include "platform/DataDirectoryLock.h"
#include "controls/HeadlessUiDispatcher.h"
#include "platform/MachineId.h"
#include "controls/MainWindowControls.h"
#include "cli/CliUsage.h"
#include "cli/ExitStatus.h"
#include "cli/HeadlessStart.h"
#include "cli/RuleEditorControls.h"
#include "cli/RulesCommandParser.h"
#include "monitor/MonitorList.h"
#include "monitor/MonitorSharing.h"
#include "monitor/MonitorUpload.h"
#include "monitor/RuleTryOut.h"
#include "client/ServiceClient.h"
#include "util/text/Charset.h"
#include "util/text/TerminalText.h"

#include <nlohmann/json.hpp>

#include <iterator>
#include <string>

namespace tessaro::cli {

namespace rules_command_detail {
namespace {

constexpr std::string_view Command = "tessaro-cli rules: ";

std::string listJson(const controls::ControlState& controls)
{
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const monitor::MonitorEntry& entry : monitor::monitorEntries(controls)) {
        nlohmann::ordered_json cells = nlohmann::ordered_json::array();
        for (const std::string& cell : entry.toRow().cells)
            cells.push_back(cell);
        rows.push_back({{"ticked", entry.active}, {"cells", std::move(cells)}});
    }
    const nlohmann::ordered_json document = {{"rows", std::move(rows)}};
    return util::terminalJson(document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) + "\n";
}

// Selects rule `number` (1-based); false, after saying so, when the list has
// no such rule.
bool selectRule(controls::ControlState& controls, int number, std::ostream& err)
{
    const auto count = static_cast<int>(controls.rows(controls::MonitorReportList).size());
    if (number > count) {
        err << Command << "there is no rule " << number << "; the list has " << count
            << (count == 1 ? " rule" : " rules") << " (see tessaro-cli rules list)\n";
        return false;
    }
    controls.setSelectedRow(controls::MonitorReportList, number - 1);
    return true;
}

// The deal's texts come from the service's feed: printed without control
// characters. A failed price test shows how the price was read in place of
// the price text.
std::string dealLine(const monitor::FeedDeal& deal, std::string_view priceReading = {})
{
    std::string line = deal.title;
    const std::string_view price = priceReading.empty() ? std::string_view(deal.priceText) : priceReading;
    if (!price.empty())
        line.append("  ").append(price);
    line.append("  ").append(deal.directLink.empty() ? deal.dealLink : deal.directLink);
    return util::terminalText(line);
}

void printTryOut(std::ostream& out, int number, const controls::ReportRow& rule, int days,
                 const monitor::RuleTryOut& tried)
{
    const monitor::RuleView view = monitor::RuleView::of(rule);
    out << "rule " << number << " (" << util::terminalText(view.words) << ") on " << tried.dealsTried
        << " deals of the last " << days << (days == 1 ? " day" : " days")
        << (view.active ? "" : ", tried as if ticked") << "\n";
    out << "would alert on " << tried.taken.size() << ":\n";
    for (const monitor::FeedDeal& deal : tried.taken)
        out << "  " << dealLine(deal) << "\n";
    out << "held its words but failed " << tried.failed.size() << ":\n";
    for (const monitor::RuleTryOut::Failed& failed : tried.failed)
        out << "  [" << monitor::ruleTestName(failed.test) << "] " << dealLine(failed.deal, failed.priceReading)
            << "\n";
    out << std::flush;
}

} // namespace
} // namespace rules_command_detail

int runRulesCommand(std::span<const std::string_view> args, std::istream& in, std::ostream& out, std::ostream& err)
{
    const ParsedRulesCommand parsed = parseRulesCommand(args);
    const RulesCommandOptions& options = parsed.options;
    if (const auto status = answerWithoutRunning(
            "rules", parsed, [&options] { return rulesHelp(options.action); }, out, err))
        return *status;

    // The window keeps the rules it loaded and writes them at its saves: a
    // change made here beside it would be lost without a word.
    const bool changesRules = options.action != RulesAction::List && options.action != RulesAction::Copy
                           && options.action != RulesAction::Try;
    if (changesRules
        && platform::DataDirectoryLock::heldElsewhere(platform::dataDirectory(),
                                                      platform::DataDirectoryLock::WindowRole)) {
        err << "tessaro-cli rules: the Tessaro window is running on " << platform::dataDirectory().string()
            << "; change the rules there, or close it first (a change made here would be lost at its next save)\n";
        return ExitNotDone;
    }

    HeadlessStart start("rules", HeadlessStart::Reads::SettingsAndControls, err);
    const settings::Settings& settings = start.settings();
    controls::HeadlessControlState& controls = start.controls();

    controls::HeadlessUiDispatcher::Options uiOptions;
    uiOptions.answer = options.yes ? controls::MessageBoxAnswer::Yes : controls::MessageBoxAnswer::No;
    if (options.action == RulesAction::Paste) {
        // Whatever the bytes are: UTF-8 when they are, GB18030 otherwise.
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        uiOptions.clipboardText = util::bytesToText(bytes);
    }
    controls::HeadlessUiDispatcher ui(err, std::move(uiOptions));

    // The notice above said what became of the file; a list read from it
    // would be the empty list of a first start, not the user's rules.
    const bool showsRules = options.action == RulesAction::List || options.action == RulesAction::Copy;
    if (showsRules && start.controlsUnread()) {
        err << rules_command_detail::Command << "no rules to show: "
            << settings::ConfigStore().filePath().filename().string() << " could not be read\n";
        return ExitNotDone;
    }

    int status = ExitDone;
    switch (options.action) {
    case RulesAction::List:
        out << rules_command_detail::listJson(controls) << std::flush;
        return ExitDone;
    case RulesAction::Copy:
        if (options.row) {
            if (!rules_command_detail::selectRule(controls, *options.row, err))
                return ExitUsage;
            monitor::copyMonitorEntry(controls, ui);
        } else {
            monitor::copyAllMonitorEntries(controls, ui);
        }
        // The text as the clipboard would hold it, bar control characters
        // a shared rule may have brought along.
        out << util::terminalText(ui.clipboardText(), util::LineEnds::Keep) << std::flush;
        return ExitDone;
    case RulesAction::Add:
        applyRuleEditorOptions(controls, options.editor);
        monitor::addMonitorEntry(controls, ui, settings);
        // A successful add says nothing; every refusal says why in a box.
        if (!ui.messageBoxes().empty())
            status = ExitNotDone;
        break;
    case RulesAction::Delete:
        if (!rules_command_detail::selectRule(controls, *options.row, err))
            return ExitUsage;
        monitor::deleteMonitorEntry(controls);
        break;
    case RulesAction::Paste: {
        const monitor::PasteOutcome pasted = monitor::pasteMonitorEntries(controls, ui);
        // A refused line was named in the closing message.
        if (pasted.updated == 0 && pasted.appended == 0) {
            if (pasted.refused == 0)
                err << rules_command_detail::Command
                    << "no rule could be read from standard input; nothing was changed\n";
            return ExitNotDone;
        }
        if (pasted.refused > 0)
            status = ExitNotDone;
        break;
    }
    case RulesAction::Upload: {
        // As the window does at start: a machine without an identification
        // gets one, kept in Config.data from now on.
        if (controls.text(controls::MachineIdBox).empty())
            controls.setText(controls::MachineIdBox, platform::makeMachineId());
        start.useService();
        client::ServiceClient service(settings);
        if (monitor::uploadMonitorList(controls, ui, service) != monitor::UploadOutcome::Uploaded)
            status = ExitNotDone;
        break;
    }
    case RulesAction::Try: {
        if (!rules_command_detail::selectRule(controls, *options.row, err))
            return ExitUsage;
        start.useService();
        client::ServiceClient service(settings);
        const controls::ReportRow rule =
            controls.rows(controls::MonitorReportList)[static_cast<std::size_t>(*options.row - 1)];
        const monitor::RuleTryOut tried = monitor::tryRuleOnPastDeals(service, rule, options.days);
        if (!tried.fetched) {
            err << rules_command_detail::Command << "cannot try rule " << *options.row << ": " << tried.problem
                << "\n";
            return ExitNotDone;
        }
        rules_command_detail::printTryOut(out, *options.row, rule, options.days, tried);
        return ExitDone;
    }
    case RulesAction::None:
        return ExitUsage;
    }

    const settings::ConfigStore store;
    if (!store.persistControls(controls, "写", start.exclusions())) {
        err << rules_command_detail::Command << "could not write " << store.filePath().string()
            << "; the change is lost\n";
        return ExitNotDone;
    }
    return status;
}

} // namespace tessaro::cli
