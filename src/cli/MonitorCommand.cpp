#include "cli/MonitorCommand.h"

#include "app/ConfigStore.h"
#include "app/HeadlessControlState.h"
#include "app/HeadlessUiDispatcher.h"
#include "app/MainWindowControls.h"
#include "app/Settings.h"
#include "app/StartState.h"
#include "cli/CliUsage.h"
#include "cli/SearchCommand.h"
#include "cli/CommandLineProbe.h"
#include "cli/InterruptWatcher.h"
#include "cli/ProgressPrinter.h"
#include "display/CardTemplateControls.h"
#include "display/DirectLinkResolver.h"
#include "monitor/MonitorCycle.h"
#include "monitor/MonitorLoop.h"
#include "search/HandoverSlot.h"
#include "search/ResultTable.h"
#include "service/ServiceClient.h"
#include "util/http/HttpClient.h"

#include <condition_variable>
#include <mutex>

namespace tessaro::cli {

namespace {

constexpr std::string_view Command = "tessaro-cli monitor: ";

// The headless jobs with the alerts on standard output: a message box, a
// card or a note goes to standard error, so that standard output carries
// nothing but alerts.
class MonitorUi final : public app::UiDispatcher {
public:
    MonitorUi(std::ostream& out, std::ostream& err, app::HeadlessUiDispatcher::Options options)
        : out_(out), inner_(err, std::move(options))
    {
    }

    void addDealCard(app::DealCardSlot& slot, std::uint64_t generation) override
    {
        inner_.addDealCard(slot, generation);
    }
    void clearCards() override { inner_.clearCards(); }
    void openAlertPopup(const std::string& title, const std::string& message) override
    {
        std::lock_guard lock(mutex_);
        out_ << "alert: " << title << " | " << message << '\n' << std::flush;
    }
    void loadProbe(std::function<void()> job) override { inner_.loadProbe(std::move(job)); }
    app::MessageBoxAnswer messageBox(std::string_view text, std::string_view title,
                                     app::MessageBoxButtons buttons) override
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
    app::HeadlessUiDispatcher inner_;
};

struct MonitorOptions {
    bool once = false;
    bool help = false;
    std::string error;
};

MonitorOptions parseMonitorOptions(std::span<const std::string_view> args)
{
    MonitorOptions options;
    for (const std::string_view arg : args) {
        if (arg == "--once")
            options.once = true;
        else if (arg == "--help" || arg == "-h")
            options.help = true;
        else
            options.error = "unknown argument '" + std::string(arg) + "' (see tessaro-cli monitor --help)";
    }
    return options;
}

} // namespace

std::string monitorHelp()
{
    return "Usage: tessaro-cli monitor [--once]\n"
           "\n"
           "Runs the monitoring cycle of the window's 开始监控 box without a window: each pass\n"
           "fetches the maker's deal feed, takes the deals that are new since the previous\n"
           "pass and tests them against every ticked rule of the monitor list.\n"
           "\n"
           "The rules (the monitor list) and the interval in minutes (频率/分) come from\n"
           "Config.data in the data directory; Config.data is never written. The first pass\n"
           "runs at once; each later one follows the interval, less the time the previous\n"
           "pass took.\n"
           "\n"
           "  - a matching deal is shown once: one line on standard error,\n"
           "      card N at row R: TITLE | PRICE | PLATFORM\n"
           "  - a rule with a push target (息知, 即时达, WxPusher) sends its message through\n"
           "    that service, its links converted by the maker's service\n"
           "  - a pass with matches of desktop rules (电脑端提醒) writes one line on standard\n"
           "    output:\n"
           "      alert: 找到N条相关记录 | TITLE OF THE LAST MATCH\n"
           "  - a message box would print \"TITLE: TEXT\" on standard error\n"
           "\n"
           "Options:\n"
           "  --once    run one pass and exit\n"
           "  --help    show this help\n"
           "\n"
           "Data directory: $TESSARO_HOME, else the program's folder when writable, else\n"
           "$XDG_DATA_HOME/tessaro. Settings.ini there (or the file $TESSARO_SETTINGS names)\n"
           "gives ServiceHost, BackupHost, the push services' addresses and token,\n"
           "SiteDomainStems, ShopDomainStems and TlsCaFile. Links of sites without a rule of\n"
           "their own are resolved by tessaro-probe ($TESSARO_PROBE, else beside tessaro-cli).\n"
           "\n"
           "Exit status:\n"
           "  0    --once: the pass ran (also when the feed could not be read)\n"
           "  2    bad usage\n"
           "  130  interrupted by Ctrl+C\n"
           "\n"
           "Example:\n"
           "  tessaro-cli monitor --once\n";
}

int runMonitorCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    const MonitorOptions options = parseMonitorOptions(args);
    if (!options.error.empty()) {
        err << Command << options.error << '\n';
        return ExitUsage;
    }
    if (options.help) {
        out << monitorHelp();
        return ExitDone;
    }

    // Installed first, so that Ctrl+C from here on ends in exit code 130.
    InterruptWatcher interrupt;
    const app::Settings settings = app::Settings::load();
    util::prepareHttpClient(settings.tlsCaFile());

    // Every control of the window, as the desktop program holds them; the
    // result list is not part of Config.data.
    app::HeadlessControlState controls(display::mainWindowWithCardTemplate());
    const std::string exclusions = app::storedExclusions(display::mainWindowWithCardTemplate());
    for (const std::string& notice : app::loadStartState(controls, app::ConfigStore(), exclusions, settings))
        err << Command << notice << '\n';

    ProgressPrinter progress(err);
    app::HeadlessUiDispatcher::Options uiOptions;
    uiOptions.onCard = [&progress](const app::DealCard& card) { progress.card(card); };
    MonitorUi ui(out, err, std::move(uiOptions));
    search::ResultTable table;
    search::HandoverSlot handover(table, ui);
    service::ServiceClient client(settings);
    CommandLineProbe probe(settings, err, "monitor");
    const display::DirectLinkResolver resolver(settings, &probe);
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
    });

    const std::stop_token interrupted = interrupt.interrupted();
    if (options.once) {
        cycle.runMonitorPass(interrupted);
        return interrupted.stop_requested() ? ExitInterrupted : ExitDone;
    }

    // The loop runs while the box is ticked: here it stays ticked, in memory
    // only, until Ctrl+C.
    controls.setChecked(app::StartMonitoringBox, true);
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
