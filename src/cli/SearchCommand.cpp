#include "cli/SearchCommand.h"

#include "controls/HeadlessUiDispatcher.h"
#include "controls/MainWindowControls.h"
#include "cli/CardRecorder.h"
#include "cli/ChoiceNames.h"
#include "cli/CliUsage.h"
#include "cli/ExitStatus.h"
#include "cli/HeadlessStart.h"
#include "cli/InterruptWatcher.h"
#include "cli/ProgressPrinter.h"
#include "cli/SearchCommandParser.h"
#include "cli/SearchOptionControls.h"
#include "cli/SearchReport.h"
#include "cli/StatusReportingControls.h"
#include "search/HandoverSlot.h"
#include "search/ResultTable.h"
#include "search/SearchController.h"

#include <mutex>
#include <vector>

namespace tessaro::cli {

namespace search_command_detail {
namespace {

constexpr std::string_view Command = "tessaro-cli search: ";

struct Snapshot {
    std::vector<search::ResultRow> rows;
    std::vector<CardRecord> cards;
};

// Rows and card records as one consistent picture: a row and its card are
// made while resultLock is held, so holding it here never sees a row whose
// card is still being made.
Snapshot takeSnapshot(search::HandoverSlot& handover, const search::ResultTable& table, const CardRecorder& cards)
{
    std::lock_guard lock(handover.resultLock());
    Snapshot snapshot;
    const int count = table.rowCount();
    for (int i = 0; i < count; ++i)
        if (auto row = table.row(i))
            snapshot.rows.push_back(std::move(*row));
    snapshot.cards = cards.records();
    return snapshot;
}

} // namespace
} // namespace search_command_detail

int runSearchCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    const ParsedSearchCommand parsed = parseSearchCommand(args);
    if (const auto status = answerWithoutRunning("search", parsed, searchHelp, out, err))
        return *status;

    // Installed before the files are read, so that Ctrl+C at any moment from
    // here on ends in a report and exit code 130 rather than by the signal.
    InterruptWatcher interrupt;
    // The window's saved choices, or the choices of a first start.
    HeadlessStart start("search", HeadlessStart::Reads::SettingsAndControls, err);
    const settings::Settings& settings = start.settings();
    controls::HeadlessControlState& state = start.controls();
    applySearchOptions(state, parsed.options);
    if (!anySiteTicked(state)) {
        // The window would wait for a stop that no one can give here.
        err << search_command_detail::Command << "no deal site is ticked; name one with --site ("
            << acceptedSiteNames() << ")\n";
        return ExitUsage;
    }

    ProgressPrinter progress(err);
    CardRecorder cards;
    controls::HeadlessUiDispatcher::Options uiOptions;
    uiOptions.onCard = [&](const controls::DealCard& card) {
        cards.add(card);
        progress.card(card);
    };
    uiOptions.onClearCards = [&] { cards.clear(); };
    controls::HeadlessUiDispatcher ui(err, std::move(uiOptions));
    StatusReportingControls controls(state, [&](const std::string& text) { progress.status(text); });
    search::ResultTable table;
    search::HandoverSlot handover(table, ui);
    // Declared last, so its workers are joined before anything they use goes.
    search::SearchController controller(controls, settings, ui, table, handover);

    // Interrupted while the files were read: nothing was searched.
    if (interrupt.interrupted().stop_requested()) {
        out << searchReportJson(state.text(controls::MainStatusBar), {}, {}, {}) << std::flush;
        return ExitInterrupted;
    }
    controller.startSearch();
    // The start command refuses an empty keyword with a message box, which
    // the headless dispatcher has printed.
    if (!ui.messageBoxes().empty())
        return ExitUsage;

    const bool completed = controller.waitUntilIdle(interrupt.interrupted());
    if (!completed)
        controller.stopSearch();

    const search_command_detail::Snapshot snapshot = search_command_detail::takeSnapshot(handover, table, cards);
    out << searchReportJson(state.text(controls::MainStatusBar), controller.siteOutcomes(), snapshot.rows,
                            snapshot.cards)
        << std::flush;
    return completed ? ExitDone : ExitInterrupted;
}

} // namespace tessaro::cli
