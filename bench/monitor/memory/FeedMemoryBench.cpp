// Peak memory of a monitoring pass over a large deal feed: a reply of a
// million small deals (about 45 MB), first read from memory (the parse and
// the match of the deals a pass takes), then fetched from a loopback service
// and read as a pass does. A program of its own, not a Google Benchmark: the
// peak of a process is only meaningful for one measurement at a time, so
// each stage resets it first.
//
// Usage: bench_feed_memory [DEALS]
// Prints, for each stage, the peak resident memory above the memory held
// before the stage began, next to the reply's size.
#include "controls/HeadlessControlState.h"
#include "controls/MainWindowControls.h"
#include "settings/Settings.h"
#include "links/DirectLinkResolver.h"
#include "monitor/MonitorCycle.h"
#include "monitor/MonitorEntry.h"
#include "search/HandoverSlot.h"
#include "search/ResultTable.h"
#include "client/ServiceClient.h"
#include "support/LoopbackServer.h"
#include "support/QuietUiDispatcher.h"

#include <httplib.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace tessaro;

// A feed of `deals` deals with twelve members each, most of them empty, as
// a feed of small deals is: a title and a link to tell them apart.
std::string feedReply(std::size_t deals)
{
    static constexpr const char* EmptyMembers[] = {"jiage", "dspt", "xspt", "zhidalianjie", "lj1",
                                                   "lj2",   "lj3",  "lj4",  "neirong",      "gxshijian"};
    std::string titles = "\"biaoti\":[";
    std::string links = "\"yuanlianjie\":[";
    std::string empties = "\"\"";
    for (std::size_t i = 1; i < deals; ++i)
        empties += ",\"\"";
    char number[24];
    for (std::size_t i = 0; i < deals; ++i) {
        std::snprintf(number, sizeof number, "%06zu", i);
        const char* comma = i == 0 ? "" : ",";
        titles.append(comma).append("\"").append(number).append("\"");
        links.append(comma).append("\"").append(number).append("\"");
    }
    std::string feed = "<html><json>{" + titles + "]," + links + "]";
    for (const char* member : EmptyMembers)
        feed.append(",\"").append(member).append("\":[").append(empties).append("]");
    return feed + "}</json></html>";
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ":", 0) == 0)
            return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
    return -1;
}

// Sets the peak resident memory back to the memory resident now.
bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

template <class Stage>
void measure(const char* name, std::size_t replyBytes, Stage&& stage)
{
    // Memory freed earlier goes back to the system first, so the stage
    // cannot reuse it unseen.
    ::malloc_trim(0);
    if (!resetPeak())
        std::printf("(the peak could not be reset: figures include earlier stages)\n");
    const long before = statusKb("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    const monitor::MonitorCycle::PassReport report = stage();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const long peak = statusKb("VmHWM");
    std::printf("%-28s peak %7.1f MB above %6.1f MB held  (%.1f x the reply)  %5lld ms  read %d, deals taken %d\n",
                name, (peak - before) / 1024.0, before / 1024.0, (peak - before) * 1024.0 / replyBytes,
                static_cast<long long>(took.count()), report.feedRead ? 1 : 0, report.dealsTaken);
}

// What a pass works with, against a loopback service that serves `reply`
// as its feed from the one copy, in pieces, so the server adds no copy of
// its own to the figures.
struct PassSetting {
    explicit PassSetting(const std::string& reply)
    {
        service.route("/feed", [&reply](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(reply.size(), "text/html; charset=utf-8",
                                          [&reply](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                              sink.write(reply.data() + offset,
                                                         std::min<std::size_t>(length, 1 << 16));
                                              return true;
                                          });
        });
        service.reply("/corvella/xip.php", 200, "<diz>" + service.url("/feed") + "</diz>", "text/plain");
        // One rule, for one deal.
        const monitor::MonitorEntry rule{"1",
                                         "000001",
                                         "",
                                         "",
                                         "",
                                         "什么值得买 白菜哦 没得比 慢慢买 值值值 聚超值",
                                         "淘宝 京东 拼多多 天猫超市 其它",
                                         "电脑端提醒",
                                         true};
        controls.appendRow(controls::MonitorReportList, rule.toRow());
    }

    // No deal seen yet: the pass takes as many as it may.
    monitor::MonitorCycle cycle()
    {
        return monitor::MonitorCycle({controls, ui, settings, table, handover, client, resolver, {}, std::nullopt});
    }

    test::LoopbackServer service;
    settings::Settings settings = settings::Settings::parse("[Settings]\nServiceHost=" + service.baseUrl()
                                                            + "\nBackupHost=http://127.0.0.1:1\n");
    controls::HeadlessControlState controls;
    test::QuietUiDispatcher ui;
    search::ResultTable table;
    search::HandoverSlot handover{table, ui};
    client::ServiceClient client{settings};
    const links::DirectLinkResolver resolver{settings};
};

// Runs one stage in a child process of its own, which starts with nothing
// but the reply: memory an earlier stage freed but kept would hide a peak.
using Stage = monitor::MonitorCycle::PassReport (*)(PassSetting&, const std::string&);

void runStage(const char* name, const std::string& reply, Stage stage)
{
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        PassSetting setting(reply);
        measure(name, reply.size(), [&] { return stage(setting, reply); });
        std::fflush(stdout);
        std::_Exit(0);
    }
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t deals = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    const std::string reply = feedReply(deals);
    std::printf("feed of %zu deals: %.1f MB\n", deals, reply.size() / 1048576.0);

    runStage("feed read from memory", reply,
             [](PassSetting& setting, const std::string& feed) { return setting.cycle().matchDealFeed(feed, {}); });
    runStage("feed fetched and read", reply,
             [](PassSetting& setting, const std::string&) { return setting.cycle().runMonitorPass({}); });
    return 0;
}
