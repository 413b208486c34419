// What every site scraper promises, checked once over the six sites against
// loopback copies of their result pages: the filters run before any request
// for an entry, the price boxes are read when the site's rule says, the kept
// deals are handed over in page order, a stop or a refused hand-over ends
// the run at once, and broken or huge pages end it normally. How each site
// cuts its fields is in its own test file.
#include "ScraperTestKit.h"

#include "controls/MainWindowControls.h"
#include "search/PageEntries.h"
#include "search/SiteId.h"

#include "support/Gate.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::search::scraper_contract_test {
namespace {

using namespace std::chrono_literals;
using kit::Criteria;

// One deal entry of a site's fixture pages.
struct Entry {
    std::string id;
    std::string link;                  // the deal link's path
    std::vector<std::string> requests; // what a kept entry asks the site for, in order
    int page = 1;
};

// The filter cases, with the criteria each one sets; every site lists what
// it keeps under each.
struct FilterCase {
    const char* name;
    bool priceSwitch;
    std::string lower;
    bool siteUpper; // the site's upper bound, or none
    std::set<std::string> ticked;
};

const std::vector<FilterCase>& filterCases()
{
    static const std::vector<FilterCase> cases{
        {"PriceAndPlatform", true, "", true, kit::allBut(controls::PinduoduoBox)},
        {"PriceSwitchOff", false, "", true, kit::allBut(controls::PinduoduoBox)},
        {"EveryPlatform", true, "0", true, kit::PlatformBoxes},
        // 天猫 passes with 淘宝 ticked; 考拉海购 and a missing shop are another platform.
        {"JdOnly", false, "", false, {controls::JdBox}},
        {"TaobaoOnly", false, "", false, {controls::TaobaoBox}},
        // A price without digits passes any bounds.
        {"LowerBoundAboveEveryPrice", true, "100000", false, kit::PlatformBoxes},
        {"NoPlatform", false, "", false, {}},
    };
    return cases;
}

// The standard search of the tests below.
constexpr const char* Standard = "PriceAndPlatform";

struct SiteCase {
    SiteId site;
    std::string regionStart;    // removed, the page has no result region
    std::string entryMarker;    // what begins each entry in the region
    std::size_t pinduoduoEntry; // the entry sold on 拼多多, counted in entry markers
    std::string upper;          // the site's upper price bound
    bool descriptionOnCardOnly;
    std::vector<Entry> entries;
    std::map<std::string, std::vector<std::string>> kept; // ids by filter case
    // The standard search, the lower bound empty, with the upper bound
    // lowered to 40 once the first deal is handed over: a site that reads
    // the boxes per deal drops what costs more from then on, and writes the
    // empty lower bound back as "0".
    std::vector<std::string> keptWhenUpperLowered;
    bool writesLowerBoundBack;
};

void PrintTo(const SiteCase& site, std::ostream* out)
{
    *out << siteInfo(site.site).enumName;
}

// Entries numbered from `firstId`, their links `linkShape` with "ID" replaced
// by the number, each asking for its picture (none where it is empty).
std::vector<Entry> listEntries(int firstId, const std::string& linkShape, const std::vector<std::string>& pictures)
{
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const std::string id = std::to_string(firstId + static_cast<int>(i));
        std::string link = linkShape;
        link.replace(link.find("ID"), 2, id);
        entries.push_back({id, link, pictures[i].empty() ? std::vector<std::string>{} : std::vector{pictures[i]}});
    }
    return entries;
}

std::vector<SiteCase> siteCases()
{
    // The three list sites share one fixture shape: 京东 under the bound,
    // 淘宝 over it, 拼多多, 天猫 at 59, and a last entry without price or shop.
    return {
        {
            SiteId::Shenmezhidemai,
            "feed-main-list",
            "data-position",
            6,
            "200",
            false,
            {
                {"1001", "/p/1001/", {"/p/1001/", "/pic/1001.jpg"}},
                {"2005", "/p/2005/", {"/p/2005/", "/pic/2005.jpg"}},
                {"2006", "/p/2006/", {"/p/2006/", "/pic/2006.jpg"}},
                {"1008", "/p/1008/", {"/p/1008/", "/pic/1008.jpg"}},
                {"1009", "/p/1009/", {"/p/1009/", "/pic/1009.jpg"}},
                {"3001", "/p/3001/", {"/p/3001/", "/pic/3001.jpg"}, 2},
            },
            {
                {"PriceAndPlatform", {"1001", "1008", "1009", "3001"}},
                {"PriceSwitchOff", {"1001", "2005", "1008", "1009", "3001"}},
                {"EveryPlatform", {"1001", "2006", "1008", "1009", "3001"}},
                {"JdOnly", {"1001", "2005"}},
                {"TaobaoOnly", {"1008", "3001"}},
                {"LowerBoundAboveEveryPrice", {"1009"}},
                {"NoPlatform", {}},
            },
            // The bounds are read once; the empty lower bound counts as 0 in
            // the worker's copy only.
            {"1001", "1008", "1009", "3001"},
            false,
        },
        {
            SiteId::Baicaio,
            "--右边列表start--",
            "瀑布流样式start--",
            2,
            "100",
            false,
            listEntries(1001, "/p/ID.html", {"/pic/b1.jpg", "/pic/b2.jpg", "/pic/b3.jpg", "/pic/b4.jpg", ""}),
            {
                {"PriceAndPlatform", {"1001", "1004", "1005"}},
                {"PriceSwitchOff", {"1001", "1002", "1004", "1005"}},
                {"EveryPlatform", {"1001", "1003", "1004", "1005"}},
                {"JdOnly", {"1001"}},
                {"TaobaoOnly", {"1002", "1004"}},
                {"LowerBoundAboveEveryPrice", {"1005"}},
                {"NoPlatform", {}},
            },
            {"1001", "1004", "1005"},
            false,
        },
        {
            SiteId::Meidebi,
            "全部优惠",
            "<div class=\"fl pic ct-img",
            2,
            "5000",
            false,
            // The last entry's picture address is "https:" alone: no request.
            listEntries(2001, "/youhui/ID.html", {"/pic/m1.jpg", "/pic/m2.jpg", "/pic/m3.jpg", "/pic/m4.jpg", ""}),
            {
                {"PriceAndPlatform", {"2001", "2004", "2005"}},
                {"PriceSwitchOff", {"2001", "2002", "2004", "2005"}},
                {"EveryPlatform", {"2001", "2003", "2004", "2005"}},
                {"JdOnly", {"2001"}},
                {"TaobaoOnly", {"2002", "2004"}},
                {"LowerBoundAboveEveryPrice", {"2005"}},
                {"NoPlatform", {}},
            },
            {"2001", "2005"},
            true,
        },
        {
            SiteId::Manmanbuy,
            "查看是否有货",
            "<div class=\"clear",
            5,
            "100",
            false,
            {
                {"101", "/disSitePro.aspx?id=101", {"/pic/m101.jpg"}},
                {"102", "/disSitePro.aspx?id=102", {"/pic/m102.jpg"}},
                {"103", "/disSitePro.aspx?id=103", {"/pic/m103.jpg"}},
                {"104", "/disSitePro.aspx?id=104", {"/pic/m104.jpg"}},
                {"105", "/disSitePro.aspx?id=105", {"/pic/m105.jpg"}},
                {"106", "/disSitePro.aspx?id=106", {"/pic/m106.jpg"}},
            },
            {
                {"PriceAndPlatform", {"101", "102", "103", "105"}},
                {"PriceSwitchOff", {"101", "102", "103", "104", "105"}},
                {"EveryPlatform", {"101", "102", "103", "105", "106"}},
                {"JdOnly", {"101", "104"}},
                {"TaobaoOnly", {"103"}},
                {"LowerBoundAboveEveryPrice", {"102", "105", "106"}},
                {"NoPlatform", {}},
            },
            {"101", "102", "105"},
            true,
        },
        {
            SiteId::Zhizhizhi,
            "的结果</span><",
            "post_item_img",
            2,
            "100",
            false,
            // The last entry runs to </body>: its picture is the page's closing script.
            listEntries(3001, "/ID.html",
                        {"/pic/z1.jpg", "/pic/z2.jpg", "/pic/z3.jpg", "/pic/z4.jpg",
                         "/wp-includes/js/jquery/jquery.min.js?ver=3.6.0"}),
            {
                {"PriceAndPlatform", {"3001", "3004", "3005"}},
                {"PriceSwitchOff", {"3001", "3002", "3004", "3005"}},
                {"EveryPlatform", {"3001", "3003", "3004", "3005"}},
                {"JdOnly", {"3001"}},
                {"TaobaoOnly", {"3002", "3004"}},
                {"LowerBoundAboveEveryPrice", {"3005"}},
                {"NoPlatform", {}},
            },
            {"3001", "3005"},
            true,
        },
        {
            SiteId::Juchaozhi,
            "art-list box-cont",
            "<div class=\"art\"",
            3,
            "1000",
            true,
            {
                {"3001", "/deal/3001.html", {"/pic/j3001.jpg"}},
                {"3002", "/deal/3002.html", {"/pic/j3002.jpg"}},
                {"3003", "/deal/3003.html", {"/pic/j3003.jpg"}},
                {"3004", "/deal/3004.html", {"/pic/j3004.jpg"}},
                {"3005", "/deal/3005.html", {"/pic/j3005.jpg"}},
            },
            {
                // 天猫超市 passes with 淘宝 ticked.
                {"PriceAndPlatform", {"3001", "3002", "3005"}},
                {"PriceSwitchOff", {"3001", "3002", "3003", "3005"}},
                {"EveryPlatform", {"3001", "3002", "3004", "3005"}},
                {"JdOnly", {"3001", "3003"}},
                {"TaobaoOnly", {"3002"}},
                {"LowerBoundAboveEveryPrice", {"3005"}},
                {"NoPlatform", {}},
            },
            {"3001", "3005"},
            true,
        },
    };
}

// One step of a run as the site sees it: a request, or (with an empty
// target) the hand-over of the deal with that number.
struct Step {
    std::string target;
    int deal = -1;
    bool handOver = false;
};

class ScraperContract : public ::testing::TestWithParam<SiteCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(served.running());
        applyFilterCase(Standard);
    }

    const SiteCase& site() const { return GetParam(); }

    void applyFilterCase(const std::string& name)
    {
        for (const FilterCase& c : filterCases()) {
            if (c.name != name)
                continue;
            Criteria criteria;
            criteria.keyword = "奶粉";
            criteria.ticked = c.ticked;
            criteria.filterPrice = c.priceSwitch;
            criteria.lower = c.lower;
            criteria.upper = c.siteUpper ? site().upper : "";
            kit::applyCriteria(controls, criteria);
        }
    }

    void run(std::stop_token stop = {}) { served.run(controls, sink, stop); }

    const Entry& entry(const std::string& id) const
    {
        for (const Entry& e : site().entries)
            if (e.id == id)
                return e;
        ADD_FAILURE() << "the site case lists no entry " << id;
        static const Entry none;
        return none;
    }

    // The run of a search that keeps `kept`: each result page, then the
    // requests and the hand-over of every deal kept from it.
    std::vector<Step> stepsKeeping(const std::vector<std::string>& kept) const
    {
        std::vector<Step> steps;
        int deal = 0;
        for (int page = 1; page <= served.resultPages(); ++page) {
            steps.push_back({"page " + std::to_string(page)});
            for (const std::string& id : kept) {
                const Entry& e = entry(id);
                if (e.page != page)
                    continue;
                for (const std::string& request : e.requests)
                    steps.push_back({request, deal});
                steps.push_back({"", deal++, true});
            }
        }
        return steps;
    }

    static std::vector<std::string> targets(const std::vector<Step>& steps)
    {
        std::vector<std::string> list;
        for (const Step& step : steps)
            if (!step.handOver)
                list.push_back(step.target);
        return list;
    }

    std::vector<std::string> pageRequests() const { return targets(stepsKeeping({})); }

    std::vector<std::string> keptIds() const
    {
        std::vector<std::string> ids;
        for (const DealItem& deal : sink.deals()) {
            std::string id = "?" + deal.dealLink;
            for (const Entry& e : site().entries)
                if (e.link == kit::linkPath(deal.dealLink))
                    id = e.id;
            ids.push_back(id);
        }
        return ids;
    }

    // No entry reached a filter: neither the price switch nor a platform box was read.
    void expectNoEntryFiltered() const
    {
        EXPECT_EQ(controls.count(controls::PriceSwitch), 0u);
        for (const std::string& box : kit::PlatformBoxes)
            EXPECT_EQ(controls.count(box), 0u) << box;
    }

    // `page` with `insert` put in front of its first entry.
    std::string beforeFirstEntry(std::string page, const std::string& insert) const
    {
        const auto first = page.find(site().entryMarker);
        EXPECT_NE(first, std::string::npos);
        if (first != std::string::npos)
            page.insert(first, insert);
        return page;
    }

    kit::RecordingControls controls;
    kit::RecordingSink sink;
    test::Gate gate; // before the site, which opens it when it goes
    kit::ServedSite served{GetParam().site};
};

TEST_P(ScraperContract, FiltersDropEntriesBeforeAnyRequestForThem)
{
    for (const FilterCase& c : filterCases()) {
        SCOPED_TRACE(c.name);
        sink.clear();
        served.clearLog();
        applyFilterCase(c.name);

        run();

        const std::vector<std::string>& kept = site().kept.at(c.name);
        EXPECT_EQ(keptIds(), kept);
        EXPECT_EQ(served.log(), targets(stepsKeeping(kept)));
        for (const kit::HandedOver& handed : sink.handedOver())
            EXPECT_EQ(handed.descriptionOnCardOnly, site().descriptionOnCardOnly) << handed.deal.title;
    }
    // Every hand-over became a row, as the controller inserts it.
    EXPECT_EQ(sink.table().rowCount(), static_cast<int>(sink.size()));
}

TEST_P(ScraperContract, ReadsThePriceBoxesWhenItsSiteSays)
{
    struct Case {
        const char* name;
        bool priceSwitch;
        std::vector<std::string> kept;
        const char* lowerAfter; // 编辑框价格1 after the run
    };
    const Case cases[] = {
        {"FilterOn", true, site().keptWhenUpperLowered, site().writesLowerBoundBack ? "0" : ""},
        {"FilterOff", false, site().kept.at("PriceSwitchOff"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.clear();
        applyFilterCase(Standard);
        controls.quiet().setChecked(controls::PriceSwitch, c.priceSwitch);
        controls.quiet().setText(controls::LowerPriceBox, "");
        sink.afterHandOver = [this](std::size_t count) {
            if (count == 1)
                controls.quiet().setText(controls::UpperPriceBox, "40");
            return true;
        };

        run();

        EXPECT_EQ(keptIds(), c.kept);
        EXPECT_EQ(controls.quiet().text(controls::LowerPriceBox), c.lowerAfter);
    }
}

TEST_P(ScraperContract, StopDuringARequestEndsAtOnceWithNothingMoreHandedOver)
{
    // Held: the first request for the second kept deal.
    const std::vector<std::string>& kept = site().kept.at(Standard);
    const std::vector<Step> steps = stepsKeeping(kept);
    std::vector<Step> untilHeld;
    for (const Step& step : steps) {
        untilHeld.push_back(step);
        if (step.deal == 1 && !step.handOver)
            break;
    }
    ASSERT_FALSE(untilHeld.back().handOver) << "the second kept deal makes no request";
    served.holdAt(untilHeld.back().target, gate);

    std::stop_source stop;
    std::thread worker([&] { run(stop.get_token()); });
    ASSERT_TRUE(gate.waitUntilHeld()) << "the scraper never asked for " << untilHeld.back().target;
    const auto stoppedAt = std::chrono::steady_clock::now();
    stop.request_stop();
    worker.join();
    // Well before the held request would be answered (20 s) or time out.
    EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, 10s);
    gate.open();

    EXPECT_FALSE(gate.timedOut()) << "the request was not abandoned";
    EXPECT_EQ(keptIds(), std::vector<std::string>{kept.front()});
    EXPECT_EQ(served.log(), targets(untilHeld));
}

TEST_P(ScraperContract, EndsAtOnceWhenTheSinkRefusesADeal)
{
    const std::vector<std::string>& kept = site().kept.at(Standard);
    for (std::size_t refused = 1; refused <= 2; ++refused) {
        SCOPED_TRACE("refuses deal " + std::to_string(refused));
        sink.clear();
        served.clearLog();
        // The search was stopped while this deal was handed over.
        sink.afterHandOver = [refused](std::size_t count) { return count < refused; };

        run();

        std::vector<Step> untilRefused;
        for (const Step& step : stepsKeeping(kept)) {
            untilRefused.push_back(step);
            if (step.handOver && step.deal + 1 == static_cast<int>(refused))
                break;
        }
        EXPECT_EQ(keptIds(), std::vector<std::string>(kept.begin(), kept.begin() + static_cast<long>(refused)));
        EXPECT_EQ(served.log(), targets(untilRefused));
    }
}

TEST_P(ScraperContract, BrokenResultPagesGiveNoDealsAndEndNormally)
{
    const std::string good = served.fixturePage();
    std::string withoutRegion = good;
    const std::string regionStart = served.encode(site().regionStart);
    for (auto at = withoutRegion.find(regionStart); at != std::string::npos; at = withoutRegion.find(regionStart))
        withoutRegion.erase(at, regionStart.size());
    const auto secondEntry = good.find(site().entryMarker, good.find(site().entryMarker) + 1);
    ASSERT_NE(secondEntry, std::string::npos);

    struct Case {
        const char* name;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"NoRegionMarkers", 200, withoutRegion},
        // The region never ends.
        {"CutInsideAnEntry", 200, good.substr(0, secondEntry + 120)},
        {"Binary", 200, kit::randomBytes(64 * 1024)},
        {"ServerError", 500, "<html><body><h1>500 Internal Server Error</h1></body></html>"},
        {"Empty", 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        served.clearLog();
        controls.clearLog();
        for (int page = 1; page <= served.resultPages(); ++page)
            served.servePage(page, c.status, c.body);

        run();

        EXPECT_TRUE(sink.deals().empty());
        EXPECT_EQ(served.log(), pageRequests());
        expectNoEntryFiltered();
    }

    SCOPED_TRACE("ClosedPort");
    served.clearLog();
    served.pointAt(test::LoopbackServer().port());
    run();
    EXPECT_TRUE(sink.deals().empty());
    EXPECT_TRUE(served.log().empty());
}

// Five megabytes of markup in front of the first entry change nothing: the
// same deals, with the same fields, and the same requests as without it.
TEST_P(ScraperContract, FindsTheDealsAfterFiveMegabytesOfNoise)
{
    run();
    const std::vector<DealItem> withoutNoise = sink.deals();
    sink.clear();
    served.clearLog();
    const std::string filler = served.encode(
        "<div class=\"ad-slot\"><a href=\"/ad\" title=\"推广\"><img src=\"/ad.gif\"></a> 推广内容 </div>\n");
    std::string noise;
    noise.reserve(5 * 1024 * 1024 + filler.size());
    while (noise.size() < 5 * 1024 * 1024)
        noise += filler;
    served.servePage(1, 200, beforeFirstEntry(served.fixturePage(), noise));

    run();

    const std::vector<std::string>& kept = site().kept.at(Standard);
    EXPECT_EQ(keptIds(), kept);
    EXPECT_EQ(served.log(), targets(stepsKeeping(kept)));
    std::vector<DealItem> deals = sink.deals();
    ASSERT_EQ(deals.size(), withoutNoise.size());
    for (std::size_t i = 0; i < deals.size(); ++i) {
        // Relative times are read against the clock; allow for it ticking.
        EXPECT_NEAR(static_cast<double>(deals[i].updateTime), static_cast<double>(withoutNoise[i].updateTime), 5.0);
        deals[i].updateTime = withoutNoise[i].updateTime;
        EXPECT_EQ(deals[i], withoutNoise[i]) << "deal " << i + 1;
    }
}

// Five megabytes of entries the platform filter drops (the fixture's 拼多多
// entry over and over) in front of the page's own: the first MaxDealsPerPage
// of them are cut and filtered, none costs a request, and nothing past the
// cap is taken from that page (a later page's deals still come out).
TEST_P(ScraperContract, WadesThroughFiveMegabytesOfDroppedEntries)
{
    const std::string page = served.fixturePage();
    std::vector<std::size_t> starts;
    for (auto at = page.find(site().entryMarker); at != std::string::npos; at = page.find(site().entryMarker, at + 1))
        starts.push_back(at);
    ASSERT_GT(starts.size(), site().pinduoduoEntry + 1);
    const std::string dropped =
        page.substr(starts[site().pinduoduoEntry], starts[site().pinduoduoEntry + 1] - starts[site().pinduoduoEntry]);
    const std::size_t copies = 5 * 1024 * 1024 / dropped.size();
    std::string entries;
    entries.reserve(copies * dropped.size());
    for (std::size_t i = 0; i < copies; ++i)
        entries += dropped;
    served.servePage(1, 200, beforeFirstEntry(page, entries));
    controls.clearLog();

    run();

    ASSERT_GT(copies, MaxDealsPerPage);
    const std::vector<std::string>& kept = site().kept.at(Standard);
    const std::vector<std::string> keptNow = keptIds();
    for (const std::string& id : keptNow)
        EXPECT_NE(std::find(kept.begin(), kept.end(), id), kept.end()) << id;
    EXPECT_EQ(served.log(), targets(stepsKeeping(keptNow)));
    // Only the capped share of the first page reached the platform filter
    // (a later page's own 拼多多 entry adds one for 什么值得买).
    EXPECT_GE(controls.count(controls::PinduoduoBox), MaxDealsPerPage);
    EXPECT_LE(controls.count(controls::PinduoduoBox), MaxDealsPerPage + 2);
}

TEST_P(ScraperContract, KeepsDealsWhosePictureFails)
{
    served.failAllPictures();

    run();

    const std::vector<std::string>& kept = site().kept.at(Standard);
    EXPECT_EQ(keptIds(), kept);
    EXPECT_EQ(served.log(), targets(stepsKeeping(kept)));
    for (const DealItem& deal : sink.deals())
        EXPECT_TRUE(deal.pictureBytes.empty()) << deal.pictureUrl;
}

INSTANTIATE_TEST_SUITE_P(Sites, ScraperContract, ::testing::ValuesIn(siteCases()),
                         [](const ::testing::TestParamInfo<SiteCase>& info) {
                             return std::string(siteInfo(info.param.site).enumName);
                         });

} // namespace
} // namespace tessaro::search::scraper_contract_test
