#pragma once

// What the scraper tests share: the window's controls with a log of what a
// scraper read and wrote, the search criteria, a sink that records the deals
// handed over, one of the six deal sites served from its fixture pages, and
// noise for hostile pages.

#include "controls/ForwardingControlState.h"
#include "controls/HeadlessControlState.h"
#include "controls/MainWindowControls.h"
#include "settings/Settings.h"
#include "search/ResultTable.h"
#include "search/SiteScraper.h"

#include "support/DealSiteServer.h"
#include "support/Gate.h"

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::search::kit {

// The main window's controls in memory. Every text read, tick read and text
// write is logged in order ("编辑框价格1", "选择框京东", "编辑框价格1=0"), so a
// test sees which filter looked at which box, and when.
class RecordingControls final : public controls::ForwardingControlState {
public:
    RecordingControls();

    std::vector<std::string> log() const;
    void clearLog();
    // How often `entry` appears in the log.
    std::size_t count(std::string_view entry) const;
    // The state itself, to set up or read without logging.
    controls::HeadlessControlState& quiet() { return state_; }

    std::string text(std::string_view name) const override;
    void setText(std::string_view name, std::string_view text) override;
    bool isChecked(std::string_view name) const override;
    void setChecked(std::string_view name, bool checked) override;

private:
    void note(std::string entry) const;

    controls::HeadlessControlState state_;
    mutable std::mutex mutex_;
    mutable std::vector<std::string> log_;
};

inline const std::set<std::string> PlatformBoxes{controls::TaobaoBox, controls::JdBox, controls::PinduoduoBox,
                                                 controls::TmallSupermarketBox, controls::OtherPlatformBox};

// The search criteria of a test: the keyword, the ticked platform boxes, the
// price switch and both bounds.
struct Criteria {
    std::string keyword = "奶粉";
    std::set<std::string> ticked = PlatformBoxes;
    bool filterPrice = false;
    std::string lower = "0";
    std::string upper;
};

// Every platform box but `box`.
std::set<std::string> allBut(const std::string& box);

// Puts `criteria` into the controls without logging it.
void applyCriteria(RecordingControls& controls, const Criteria& criteria);

// One hand-over as the controller received it, completeUnderLock already run.
struct HandedOver {
    DealItem deal;
    bool descriptionOnCardOnly = false;
};

// Takes deals the way the search controller does: runs completeUnderLock,
// inserts the row into its table, and records what it was given.
// `afterHandOver` (optional) runs on the worker's thread with the number of
// deals so far; its false answer refuses the hand-over, as the controller's
// does when the search was stopped, and the worker must end.
class RecordingSink final : public DealSink {
public:
    std::function<bool(std::size_t)> afterHandOver;

    bool handOver(DealHandOver&& handOver) override;

    std::vector<HandedOver> handedOver() const;
    std::vector<DealItem> deals() const;
    std::vector<std::string> titles() const;
    std::size_t size() const;
    void clear();
    const ResultTable& table() const { return table_; }

private:
    mutable std::mutex mutex_;
    std::vector<HandedOver> handedOver_;
    ResultTable table_;
    ResultTable::Generation generation_ = table_.clear();
};

// One of the six deal sites on a loopback server pair, serving its fixture
// pages: the result page (什么值得买: pages 1 and 2, page 3 finds nothing, and
// its deal pages), and pictures under /pic/NAME on both servers as
// "tls:NAME" or "plain:NAME"; any other path answers 404. 慢慢买 is served as
// GBK bytes over plain http, the others as UTF-8 over https. A test may
// change a result page or a deal page, fail pictures, or hold any request at
// a gate. Every request is logged in the order it arrived: a result page as
// "page N", anything else by its path and query.
class ServedSite {
public:
    explicit ServedSite(SiteId site);
    ~ServedSite();
    ServedSite(const ServedSite&) = delete;
    ServedSite& operator=(const ServedSite&) = delete;

    SiteId site() const { return site_; }
    bool running() const { return servers_.running(); }
    test::DealSiteServer& servers() { return servers_; }
    const test::DealSiteServer& servers() const { return servers_; }
    // The server the result pages come from.
    test::LoopbackServer& pageServer();
    int resultPages() const;
    // The settings a scraper of this site runs with.
    const settings::Settings& settings() const { return settings_; }
    // Points the site's host setting at another port of 127.0.0.1.
    void pointAt(int port);

    // Page text in the site's encoding (GBK for 慢慢买).
    std::string encode(std::string_view utf8) const;
    // The fixture bytes served as result page `page`.
    std::string fixturePage(int page = 1) const;
    // Serves `body` with `status` as result page `page` from now on.
    void servePage(int page, int status, std::string body);
    // 什么值得买: the page served for deal `id` (empty: 404), and the page for
    // every deal without a page of its own.
    void serveDealPage(const std::string& id, std::string page);
    void serveAnyDealPage(std::string page);
    // Pictures that answer 404 from now on; failAllPictures for every one.
    void failPictures(std::set<std::string> names);
    void failAllPictures();
    // The request for `target` waits at `gate` before it is answered.
    void holdAt(std::string target, test::Gate& gate);

    std::vector<std::string> log() const;
    void clearLog();

    // Runs the site's scraper to its end.
    void run(controls::ControlState& controls, DealSink& sink, std::stop_token stop = {}) const;

private:
    void answer(const std::string& logEntry, const std::string& target);
    void servePicture(const char* scheme, const httplib::Request& request, httplib::Response& response);
    void serveResultPage(const httplib::Request& request, httplib::Response& response);
    void serveDealPageRequest(const httplib::Request& request, httplib::Response& response);

    struct Reply {
        int status = 200;
        std::string body;
    };

    SiteId site_;
    settings::Settings settings_;
    mutable std::mutex mutex_;
    std::map<int, Reply> pages_;
    std::map<std::string, std::string> dealPages_;
    std::string anyDealPage_;
    std::set<std::string> failingPictures_;
    bool allPicturesFail_ = false;
    std::string heldTarget_;
    test::Gate* gate_ = nullptr;
    std::vector<std::string> log_;
    // Last, so it stops serving before the state its handlers use goes.
    test::DealSiteServer servers_;
};

// `size` bytes of noise, the same for the same seed.
std::string randomBytes(std::size_t size, unsigned seed = 20230512);

// The link of a deal without the scheme and host it was served from.
std::string linkPath(const std::string& link);

} // namespace tessaro::search::kit
