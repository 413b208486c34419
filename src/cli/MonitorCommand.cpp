#include "cli/MonitorCommand.h"

#include "platform/DataDirectory.h"
#include "platform/DataDirectoryLock.h"
#include "controls/HeadlessUiDispatcher.h"
#include "controls/MainWindowControls.h"
#include "cli/CliUsage.h"
#include "cli/CommandLineProbe.h"
#include "cli/ExitStatus.h"
#include "cli/HeadlessStart.h"
#include "cli/InterruptWatcher.h"
#include "cli/MonitorCommandParser.h"
#include "cli/ProgressPrinter.h"
#include "links/DirectLinkResolver.h"
#include "monitor/ItemRepeats.h"
#include "monitor/MonitorCycle.h"
#include "monitor/PushHold.h"
#include "monitor/MonitorLoop.h"
#include "search/HandoverSlot.h"
#include "search/ResultTable.h"
#include "client/ServiceClient.h"
#include "util/text/TerminalText.h"

#include <condition_variable>
#include <mutex>
#include <optional>

namespace tessaro::cli {

namespace {

// The headless jobs with the alerts on standard output: a message box, a
// card or a note goes to standard error, so that standard output carries
// nothing but alerts.
class MonitorUi final : public controls::UiDispatcher {
public:
    MonitorUi(std::ostream& out, std::ostream& err, controls::HeadlessUiDispatcher::Options options)
        : out_(out), inner_(err, std::move(options))
    {
    }

    void addDealCard(controls::DealCardSlot& slot, std::uint64_t generation) override
    {
        inner_.addDealCard(slot, generation);
    }
    void clearCards() override { inner_.clearCards(); }
    void openAlertPopup(const std::string& title, const std::string& message) override
    {
        std::lock_guard lock(mutex_);
        out_ << "alert: " << util::terminalText(title) << " | " << util::terminalText(message) << '\n' << std::flush;
    }
    void loadProbe(std::function<void()> job) override { inner_.loadProbe(std::move(job)); }
    controls::MessageBoxAnswer messageBox(std::string_view text, std::string_view title,
                                          controls::MessageBoxButtons buttons) override
    {
        return inner_.messageBox(text, title, buttons);
    }
    std::optional<std::string> inputBox(std::string_view prompt) override { return inner_.inputBox(prompt); }
    void runWhileHandlingEvents(const std::function<void()>& work) override { inner_.runWhileHandlingEvents(work); }
    void openAddress(const std::string& address) override { inner_.openAddress(address); }
    void setClipboardText(const std::string& text) override { inner_.setClipboardText(text); }
    std::string clipboardText() const override { return inner_.clipboardText(); }

private:
    std::mutex mutex_;
    std::ostream& out_;
    controls::HeadlessUiDispatcher inner_;
};

} // namespace

int runMonitorCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    const ParsedMonitorCommand parsed = parseMonitorCommand(args);
    if (const auto status = answerWithoutRunning("monitor", parsed, monitorHelp, out, err))
        return *status;

    // One program monitors a data directory at a time: two would send every
    // alert twice.
    const std::optional<platform::DataDirectoryLock> monitoring =
        platform::DataDirectoryLock::tryTake(platform::dataDirectory(), platform::DataDirectoryLock::MonitorRole);
    if (!monitoring) {
        err << "tessaro-cli monitor: another Tessaro program is monitoring " << platform::dataDirectory().string()
            << " (the window or tessaro-cli monitor); one at a time, so that no alert is sent twice\n";
        return ExitNotDone;
    }

    // Installed first, so that Ctrl+C from here on ends in exit code 130.
    InterruptWatcher interrupt;
    HeadlessStart start("monitor", HeadlessStart::Reads::SettingsAndControls, err);
    start.useService();
    const settings::Settings& settings = start.settings();
    controls::HeadlessControlState& controls = start.controls();

    ProgressPrinter progress(err);
    controls::HeadlessUiDispatcher::Options uiOptions;
    uiOptions.onCard = [&progress](const controls::DealCard& card) { progress.card(card); };
    MonitorUi ui(out, err, std::move(uiOptions));
    search::ResultTable table;
    search::HandoverSlot handover(table, ui);
    client::ServiceClient client(settings);
    CommandLineProbe probe(settings, err, "monitor");
    const links::DirectLinkResolver resolver(settings, &probe);
    monitor::PushHold pushHold(monitor::PushLimits::fromSettings(settings),
                               platform::dataDirectory() / monitor::HeldPushesFile);
    monitor::AlertedItems alertedItems(monitor::RepeatLimits::fromSettings(settings),
                                       platform::dataDirectory() / monitor::AlertedItemsFile);
    monitor::MonitorCycle cycle({
        .controls = controls,
        .ui = ui,
        .settings = settings,
        .table = table,
        .handover = handover,
        .service = client,
        .resolver = resolver,
        .clock = monitor::MonitorClock::system(),
        // No window start-up to let settle: the first pass runs at once.
        .startTime = std::nullopt,
        .lastSeenFile = platform::dataDirectory() / monitor::LastSeenLinkFile,
        .pushHold = &pushHold,
        .alertedItems = &alertedItems,
        // What the window passes over in silence: a feed not read, a push
        // not answered.
        .notice = [&progress](const std::string& text) { progress.notice("tessaro-cli monitor: ", text); },
    });

    const std::stop_token interrupted = interrupt.interrupted();
    if (parsed.options.once) {
        cycle.runMonitorPass(interrupted);
        return interrupted.stop_requested() ? ExitInterrupted : ExitDone;
    }

    // The loop runs while the box is ticked: here it stays ticked, in memory
    // only, until Ctrl+C.
    controls.setChecked(controls::StartMonitoringBox, true);
    {
        monitor::MonitorLoop loop(controls, cycle);
        loop.start();
        std::mutex mutex;
        std::condition_variable_any woken;
        std::unique_lock lock(mutex);
        woken.wait(lock, interrupted, [] { return false; });
        // Leaving the block stops the loop, abandoning a pass under way.
    }
    return ExitInterrupted;
}

} // namespace tessaro::cli
