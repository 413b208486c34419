/*
 * Test helpers for the scrapers: a control state that logs every read and write, a sink that takes
 * deals the way the search controller does, and a deal site served from fixture pages on a
 * loopback TLS and plain-http server pair. ServedSite keeps its canned replies, picture failures,
 * held target and request log behind one mutex, which the server handlers and the test's setters
 * share. Each handler logs through answer() before it takes that mutex to build its reply. A test
 * builds a ServedSite, adjusts its replies, then calls run(), which blocks until a fresh scraper
 * ends. RecordingSink then holds what was handed over, in order.
 */
#include "ScraperTestKit.h"

#include "controls/MainWindowControls.h"
#include "search/DealRow.h"
#include "util/http/HttpClient.h"
#include "util/text/Charset.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <utility>

namespace tessaro::search::kit {

// The base class gets a reference to state_, so every read and write it forwards lands in this
// object's own in-memory state.
RecordingControls::RecordingControls() : ForwardingControlState(state_)
{
}

// Returns a copy taken under the lock, so a test can read it while a scraper thread is still
// appending.
std::vector<std::string> RecordingControls::log() const
{
    std::lock_guard guard(mutex_);
    return log_;
}

void RecordingControls::clearLog()
{
    std::lock_guard guard(mutex_);
    log_.clear();
}

// Counts exact matches only: after setText("编辑框价格1", "0") the entry is "编辑框价格1=0", and
// count("编辑框价格1") does not include it.
std::size_t RecordingControls::count(std::string_view entry) const
{
    std::lock_guard guard(mutex_);
    return static_cast<std::size_t>(std::count(log_.begin(), log_.end(), entry));
}

std::string RecordingControls::text(std::string_view name) const
{
    // A read is logged by the control name alone, while the writes below add "=value", so a read
    // and a write of the same box give different entries.
    note(std::string(name));
    return ForwardingControlState::text(name);
}

void RecordingControls::setText(std::string_view name, std::string_view text)
{
    note(std::string(name) + "=" + std::string(text));
    ForwardingControlState::setText(name, text);
}

bool RecordingControls::isChecked(std::string_view name) const
{
    note(std::string(name));
    return ForwardingControlState::isChecked(name);
}

void RecordingControls::setChecked(std::string_view name, bool checked)
{
    // A tick is logged with "=1" and an untick with "=0" after the box name.
    note(std::string(name) + (checked ? "=1" : "=0"));
    ForwardingControlState::setChecked(name, checked);
}

// Const so that the const reads can log too; log_ and mutex_ are mutable for this.
void RecordingControls::note(std::string entry) const
{
    std::lock_guard guard(mutex_);
    log_.push_back(std::move(entry));
}

// A name that is not a platform box erases nothing, so all five boxes are returned.
std::set<std::string> allBut(const std::string& box)
{
    std::set<std::string> boxes = PlatformBoxes;
    boxes.erase(box);
    return boxes;
}

void applyCriteria(RecordingControls& controls, const Criteria& criteria)
{
    // Writes through quiet(), so setting up the criteria leaves the log empty and only the
    // scraper's own accesses get recorded.
    controls::HeadlessControlState& state = controls.quiet();
    state.setText(controls::KeywordBox, criteria.keyword);
    // Every platform box is set, ticked or not, so an earlier applyCriteria cannot leave a stale
    // tick behind.
    for (const std::string& box : PlatformBoxes)
        state.setChecked(box, criteria.ticked.count(box) > 0);
    state.setChecked(controls::PriceSwitch, criteria.filterPrice);
    state.setText(controls::LowerPriceBox, criteria.lower);
    state.setText(controls::UpperPriceBox, criteria.upper);
}

bool RecordingSink::handOver(DealHandOver&& handOver)
{
    // Runs before the row is inserted, so the table row and the recorded deal both carry the
    // completed fields.
    if (handOver.completeUnderLock)
        handOver.completeUnderLock(handOver.deal);
    // Inserted outside mutex_, with the generation kept from the last clear(); the lock below
    // guards only the recorded list.
    insertDealRow(table_, handOver.deal, generation_);
    std::size_t count = 0;
    {
        std::lock_guard guard(mutex_);
        handedOver_.push_back({std::move(handOver.deal), handOver.descriptionOnCardOnly});
        // The count includes this deal, so the first hand-over passes 1 to afterHandOver; without
        // afterHandOver every hand-over is accepted.
        count = handedOver_.size();
    }
    return afterHandOver ? afterHandOver(count) : true;
}

std::vector<HandedOver> RecordingSink::handedOver() const
{
    std::lock_guard guard(mutex_);
    return handedOver_;
}

// Works on the copy that handedOver() returns, so moving the deals out leaves the recorded list
// untouched.
std::vector<DealItem> RecordingSink::deals() const
{
    std::vector<DealItem> deals;
    for (HandedOver& handed : handedOver())
        deals.push_back(std::move(handed.deal));
    return deals;
}

std::vector<std::string> RecordingSink::titles() const
{
    std::vector<std::string> titles;
    for (const DealItem& deal : deals())
        titles.push_back(deal.title);
    return titles;
}

std::size_t RecordingSink::size() const
{
    std::lock_guard guard(mutex_);
    return handedOver_.size();
}

void RecordingSink::clear()
{
    std::lock_guard guard(mutex_);
    handedOver_.clear();
    // Keeps the generation that clearing the table returns, so later hand-overs insert their rows
    // under it.
    generation_ = table_.clear();
}

namespace {

struct SiteServing {
    std::string resultPath;            // the result page's route
    std::vector<std::string> fixtures; // one per result page
};

// Maps each site to its result route and fixture files; fixture i becomes result page i + 1. An
// enumerator outside the switch gets an empty route and no pages.
SiteServing servingOf(SiteId site)
{
    switch (site) {
    case SiteId::Shenmezhidemai:
        return {"/",
                {"shenmezhidemai/results-1.html", "shenmezhidemai/results-2.html",
                 "shenmezhidemai/results-none.html"}};
    case SiteId::Baicaio:
        return {"/search-index", {"baicaio/search.html"}};
    case SiteId::Meidebi:
        return {"/Search", {"meidebi/search.html"}};
    case SiteId::Manmanbuy:
        return {"/Default.aspx", {"manmanbuy/results.html"}};
    case SiteId::Zhizhizhi:
        return {"/", {"zhizhizhi/search.html"}};
    case SiteId::Juchaozhi:
        return {"/index_search.jsp/index_search.jsp", {"juchaozhi/results.html"}};
    }
    return {};
}

// 什么值得买 names its result pages by the p argument; the others have one.
int pageNumber(SiteId site, const httplib::Request& request)
{
    if (site != SiteId::Shenmezhidemai)
        return 1;
    const std::string p = request.get_param_value("p");
    // Without p the request counts as page 0, which has no reply unless a test serves one, so it
    // answers 404; "p=2" gives page 2. atoi also turns text that is not a number into 0.
    return p.empty() ? 0 : std::atoi(p.c_str());
}

std::string contentType(SiteId site)
{
    // 慢慢买 names its charset only inside the page.
    return site == SiteId::Manmanbuy ? "text/html" : "text/html; charset=utf-8";
}

} // namespace

// Loads every fixture into pages_ in the site's encoding, registers the routes, then points the
// settings at the server that the site's pages come from.
ServedSite::ServedSite(SiteId site) : site_(site), servers_(util::setExtraCaFile)
{
    const SiteServing serving = servingOf(site);
    for (std::size_t i = 0; i < serving.fixtures.size(); ++i)
        pages_[static_cast<int>(i) + 1] = {200, encode(servers_.fixture(serving.fixtures[i]))};
    if (site == SiteId::Shenmezhidemai) {
        // The multi-page site also serves three deal pages, keyed by the numeric id that the
        // /p/ID/ route captures.
        for (const char* id : {"1001", "1008", "1009"})
            dealPages_[id] = servers_.fixture("shenmezhidemai/deal-" + std::string(id) + ".html");
        servers_.tls().route(R"(/p/(\d+)/)", [this](const httplib::Request& request, httplib::Response& response) {
            serveDealPageRequest(request, response);
        });
    }
    pageServer().route(serving.resultPath, [this](const httplib::Request& request, httplib::Response& response) {
        serveResultPage(request, response);
    });
    servers_.tls().route("/pic/(.+)", [this](const httplib::Request& request, httplib::Response& response) {
        servePicture("tls:", request, response);
    });
    servers_.plain().route("/pic/(.+)", [this](const httplib::Request& request, httplib::Response& response) {
        servePicture("plain:", request, response);
    });
    // On both servers, the catch-all logs the full target and answers 404, so requests for paths
    // the site does not serve still show in the log and can be held.
    for (test::LoopbackServer* server : {&servers_.tls(), &servers_.plain()}) {
        server->route(".*", [this](const httplib::Request& request, httplib::Response& response) {
            answer(request.target, request.target);
            response.status = 404;
        });
    }
    // A bare host: the site's own scheme applies (plain http for 慢慢买).
    pointAt(site == SiteId::Manmanbuy ? servers_.plain().port() : servers_.tls().port());
}

// Opens a pending gate so that a handler held in answer() can return before servers_, the first
// member to be destroyed, stops serving.
ServedSite::~ServedSite()
{
    std::lock_guard guard(mutex_);
    if (gate_)
        gate_->open();
}

test::LoopbackServer& ServedSite::pageServer()
{
    return site_ == SiteId::Manmanbuy ? servers_.plain() : servers_.tls();
}

int ServedSite::resultPages() const
{
    return static_cast<int>(servingOf(site_).fixtures.size());
}

// Replaces settings_ entirely with one host entry named after the site's enum name; for port 8443
// the value ends in ":8443".
void ServedSite::pointAt(int port)
{
    settings_ = settings::Settings::parse("[Settings]\n" + std::string(siteInfo(site_).enumName)
                                          + "Host=127.0.0.1:" + std::to_string(port) + "\n");
}

std::string ServedSite::encode(std::string_view utf8) const
{
    // Only the plain-http site is converted, to GB18030 bytes; every other site's text passes
    // through unchanged.
    return site_ == SiteId::Manmanbuy ? util::toGb18030(utf8) : std::string(utf8);
}

std::string ServedSite::fixturePage(int page) const
{
    // Reads the fixture again rather than pages_, so it returns the original bytes even after
    // servePage replaced the page. at() throws for page 0 or for a page beyond resultPages().
    return encode(servers_.fixture(servingOf(site_).fixtures.at(static_cast<std::size_t>(page - 1))));
}

void ServedSite::servePage(int page, int status, std::string body)
{
    std::lock_guard guard(mutex_);
    // Adds or replaces the reply; a page number beyond the fixtures, such as 4, can be served this
    // way too.
    pages_[page] = {status, std::move(body)};
}

void ServedSite::serveDealPage(const std::string& id, std::string page)
{
    std::lock_guard guard(mutex_);
    dealPages_[id] = std::move(page);
}

void ServedSite::serveAnyDealPage(std::string page)
{
    std::lock_guard guard(mutex_);
    anyDealPage_ = std::move(page);
}

void ServedSite::failPictures(std::set<std::string> names)
{
    std::lock_guard guard(mutex_);
    failingPictures_ = std::move(names);
}

void ServedSite::failAllPictures()
{
    std::lock_guard guard(mutex_);
    allPicturesFail_ = true;
}

void ServedSite::holdAt(std::string target, test::Gate& gate)
{
    std::lock_guard guard(mutex_);
    // Only one target is held at a time: a later call replaces both the target and the gate. The
    // gate must outlive this object, which opens it on destruction.
    heldTarget_ = std::move(target);
    gate_ = &gate;
}

std::vector<std::string> ServedSite::log() const
{
    std::lock_guard guard(mutex_);
    return log_;
}

void ServedSite::clearLog()
{
    std::lock_guard guard(mutex_);
    log_.clear();
}

// Logs the request, then holds it when it is the one to hold.
void ServedSite::answer(const std::string& logEntry, const std::string& target)
{
    // The gate is picked under the lock but held only after the lock is released, so a held
    // request blocks neither other handlers nor the test's setters.
    test::Gate* gate = nullptr;
    {
        std::lock_guard guard(mutex_);
        log_.push_back(logEntry);
        if (gate_ && target == heldTarget_)
            gate = gate_;
    }
    if (gate)
        gate->hold();
}

void ServedSite::serveResultPage(const httplib::Request& request, httplib::Response& response)
{
    // answer() runs before the lock is taken here because it locks mutex_ itself, and std::mutex
    // is not recursive.
    const int page = pageNumber(site_, request);
    answer("page " + std::to_string(page), request.target);
    std::lock_guard guard(mutex_);
    const auto reply = pages_.find(page);
    if (reply == pages_.end()) {
        response.status = 404;
        return;
    }
    response.status = reply->second.status;
    response.set_content(reply->second.body, contentType(site_));
}

void ServedSite::serveDealPageRequest(const httplib::Request& request, httplib::Response& response)
{
    answer(request.target, request.target);
    std::lock_guard guard(mutex_);
    // Lookup order: the deal's own page, then the fallback page if one was set, otherwise 404.
    const auto page = dealPages_.find(request.matches[1].str());
    if (page != dealPages_.end())
        response.set_content(page->second, "text/html; charset=utf-8");
    else if (!anyDealPage_.empty())
        response.set_content(anyDealPage_, "text/html; charset=utf-8");
    else
        response.status = 404;
}

void ServedSite::servePicture(const char* scheme, const httplib::Request& request, httplib::Response& response)
{
    answer(request.target, request.target);
    // matches[1] is the name after /pic/. The body is the scheme tag plus that name, for example
    // "tls:a.jpg" for /pic/a.jpg over TLS, so a test can tell which server answered.
    const std::string name = request.matches[1];
    std::lock_guard guard(mutex_);
    if (allPicturesFail_ || failingPictures_.count(name)) {
        response.status = 404;
        return;
    }
    response.set_content(scheme + name, "image/jpeg");
}

void ServedSite::run(controls::ControlState& controls, DealSink& sink, std::stop_token stop) const
{
    // A fresh scraper for each call, so no two runs share scraper state; this returns only when
    // the scraper's run returns.
    const std::unique_ptr<SiteScraper> scraper = makeScraper(site_);
    ScrapeContext context{site_, stop, controls, controls, settings_, sink};
    scraper->run(context);
}

std::string randomBytes(std::size_t size, unsigned seed)
{
    // The generator is seeded, so the same size and seed always yield the same bytes, and a
    // failing test can be repeated exactly.
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(byte(generator));
    return bytes;
}

std::string linkPath(const std::string& link)
{
    const auto scheme = link.find("://");
    if (scheme == std::string::npos)
        return link;
    const auto path = link.find('/', scheme + 3);
    return path == std::string::npos ? std::string() : link.substr(path);
}

} // namespace tessaro::search::kit
