// One suite for both store backends: what each call keeps and gives back,
// the once-only guarantees under concurrent callers, and reopening.
#include "StoreBackends.h"

#include "server/store/AccessKeyHash.h"
#include "server/store/DealVerdicts.h"
#include "server/StoreRetention.h"
#include "server/store/StoreSchema.h"
#include "server/store/StoreSql.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace tessaro::server::service_store_test {
namespace {

using test::openStore;

// Every field is filled, so an equality check proves that each column survives the round trip. The
// empty coupon slots check that positions are kept, and the description carries quotes, an
// ampersand and angle brackets.
monitor::FeedDeal deal(std::string directLink, std::string dealLink, std::string title = "标题")
{
    monitor::FeedDeal d;
    d.title = std::move(title);
    d.dealLink = std::move(dealLink);
    d.priceText = "99.5元";
    d.shopText = "京东自营";
    d.siteText = "什么值得买";
    d.directLink = std::move(directLink);
    d.coupons = {"满减|https://q.example/1", "", "券|https://q.example/3", ""};
    d.description = "描述 with \"quotes\" & <tags>";
    d.updateText = "12-01 08:30";
    d.pictureUrl = "https://img.example/1.jpg";
    return d;
}

// Seven cells, the last being the push target. Only the desktop-alert target makes a rule not
// pushable.
StoredRule rule(std::string words, std::string pushTarget)
{
    StoredRule r;
    r.cells = {std::move(words), "旧", "10", "", "什么值得买", " 京东", pushTarget};
    r.pushable = pushTarget != "电脑端提醒";
    return r;
}

// The keys in the order the store returned them, so a test can compare both order and membership
// in one check.
std::vector<std::string> keys(const std::vector<StoredDeal>& deals)
{
    std::vector<std::string> list;
    for (const StoredDeal& d : deals)
        list.push_back(d.key);
    return list;
}

// Each test gets a fresh location from its backend. The location is kept so a test can reopen the
// store or run raw statements against the same database.
template <typename Backend>
class ServiceStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        location = Backend::freshLocation();
        store = openStore(location);
        ASSERT_NE(store, nullptr);
    }

    std::string location;
    std::unique_ptr<ServiceStore> store;
};

// Gives each typed instantiation the backend's own Name, so test output shows which backend
// failed.
struct BackendNames {
    template <typename T>
    static std::string GetName(int)
    {
        return T::Name;
    }
};

using Backends = testing::Types<test::SqliteBackend, test::PostgresBackend>;
// Every TYPED_TEST below runs once on SQLite and once on PostgreSQL.
TYPED_TEST_SUITE(ServiceStoreTest, Backends, BackendNames);

TYPED_TEST(ServiceStoreTest, KeepsEachDealOnceNewestFirst)
{
    ServiceStore& store = *this->store;
    // Kept by the direct link, else by the deal link; a deal with neither is
    // not kept; a repeat keeps the first copy and its time.
    auto first = store.addDeals({deal("https://d/a", "https://s/1"), deal("", "https://s/2"),
                                 deal("https://d/a", "https://s/3", "again"), deal("", "")},
                                1000);
    ASSERT_TRUE(first) << first.error();
    // 2 deals are kept: d/a, and s/2 through its deal link. The repeat of d/a is dropped, and the
    // deal with no link is not stored.
    EXPECT_EQ(*first, 2);
    auto second = store.addDeals({deal("https://d/c", "https://s/4"), deal("", "https://s/2")}, 2000);
    ASSERT_TRUE(second) << second.error();
    // Only d/c is new, since s/2 is already known from the first batch.
    EXPECT_EQ(*second, 1);

    auto newest = store.newestDeals(10);
    ASSERT_TRUE(newest) << newest.error();
    // The later batch first; within a batch the later deal counts as newer.
    EXPECT_EQ(keys(*newest), (std::vector<std::string>{"https://d/c", "https://s/2", "https://d/a"}));
    // The repeat kept the first copy: time 1000 and deal link s/1, not the later "again" copy with
    // s/3.
    EXPECT_EQ(newest->at(2).firstSeen, 1000);
    EXPECT_EQ(newest->at(2).deal, deal("https://d/a", "https://s/1"));
    EXPECT_EQ(keys(*store.newestDeals(1)), std::vector<std::string>{"https://d/c"});

    // dealsAfter gives the deals with an id above the one given, oldest first, which is the
    // reverse of newestDeals.
    auto after = store.dealsAfter(newest->at(2).id, 10);
    ASSERT_TRUE(after);
    EXPECT_EQ(keys(*after), (std::vector<std::string>{"https://s/2", "https://d/c"}));
    // The version pairs the newest id with the total number of deals, here 3.
    EXPECT_EQ(*store.dealsVersion(), (DealsVersion{newest->at(0).id, 3}));
}

TYPED_TEST(ServiceStoreTest, StoresAnyTextItCanHold)
{
    ServiceStore& store = *this->store;
    monitor::FeedDeal odd = deal("https://d/odd", "");
    // The length 10 keeps the embedded NUL in the title, and 0xff 0xfe are not valid UTF-8.
    odd.title = std::string("zero\0byte ", 10) + "\xff\xfe bad";
    odd.description = std::string(70000, 'x');
    // The deal whose key is longer than MaxDealKeyBytes is skipped, yet the call as a whole still
    // succeeds.
    ASSERT_TRUE(store.addDeals({odd, deal(std::string(MaxDealKeyBytes + 1, 'k'), "")}, 5));

    auto kept = store.newestDeals(5);
    ASSERT_TRUE(kept) << kept.error();
    ASSERT_EQ(kept->size(), 1u);
    // The NUL is dropped and each invalid byte becomes U+FFFD (EF BF BD).
    EXPECT_EQ(kept->at(0).deal.title, "zerobyte \xEF\xBF\xBD\xEF\xBF\xBD bad");
    EXPECT_EQ(kept->at(0).deal.description.size(), 70000u);
}

monitor::FeedDeal priced(std::string directLink, std::string dealLink, std::string price, std::string site)
{
    monitor::FeedDeal d = deal(std::move(directLink), std::move(dealLink));
    d.priceText = std::move(price);
    d.siteText = std::move(site);
    return d;
}

// Day is the repeat window for prices, within which the same price on the same site is not
// recorded again.
constexpr StoreTime Day = PriceRepeatMs;

TYPED_TEST(ServiceStoreTest, KeepsEachItemsPricesAcrossSitesAndLinkForms)
{
    ServiceStore& store = *this->store;
    const StoreTime t0 = 1'700'000'000'000;
    // One JD item under two link forms on two sites; a repeat of the same
    // price on the same site within a day adds nothing, also within a batch.
    ASSERT_TRUE(store.addDeals({priced("https://item.jd.com/100.html", "https://s/1", "99.5元", "什么值得买"),
                                priced("https://item.jd.com/100.html", "https://s/1", "99.5元", "什么值得买"),
                                priced("https://item.taobao.com/item.htm?id=7", "", "¥5", "白菜哦"),
                                priced("https://detail.tmall.com/item.htm?id=7", "", "0", "白菜哦"),
                                priced("https://go.example/x", "", "１２.5元", "值值值")},
                               t0));
    // The mobile link form maps to the same item key, jd:100, as item.jd.com/100.html.
    ASSERT_TRUE(store.addDeals({priced("", "https://item.m.jd.com/product/100.html", "89", "慢慢买")}, t0 + 1));
    // A deal stored already still tells its price: the same one five minutes
    // later adds nothing, a new price or a day later does.
    ASSERT_TRUE(store.addDeals({priced("https://item.jd.com/100.html", "https://s/1", "99.5元", "什么值得买")},
                               t0 + 300'000));
    ASSERT_TRUE(store.addDeals({priced("https://item.jd.com/100.html", "https://s/1", "95", "什么值得买")},
                               t0 + 600'000));
    ASSERT_TRUE(store.addDeals({priced("https://item.jd.com/100.html", "https://s/1", "95", "什么值得买")},
                               t0 + 600'000 + Day));
    ASSERT_TRUE(store.addDeals({priced("https://detail.tmall.com/item.htm?id=7", "", "15", "没得比")}, t0 + 5));

    // Four points survive. The in-batch duplicate at t0 is dropped, and the same price at
    // t0+300000 falls inside the window. 95 at t0+600000 is a new price, and 95 again one Day
    // later lies past the window.
    const auto jd = store.priceHistory("jd:100", 0);
    ASSERT_TRUE(jd) << jd.error();
    EXPECT_EQ(*jd, (std::vector<PricePoint>{{t0, 99.5, "什么值得买"},
                                            {t0 + 1, 89, "慢慢买"},
                                            {t0 + 600'000, 95, "什么值得买"},
                                            {t0 + 600'000 + Day, 95, "什么值得买"}}));
    // Counting from t0+2, only the last two points remain.
    EXPECT_EQ(store.priceHistory("jd:100", t0 + 2)->size(), 2u);
    // Taobao and Tmall share their ids; "¥5" is 5 and "0" no price.
    EXPECT_EQ(*store.priceHistory("tb:7", 0), (std::vector<PricePoint>{{t0, 5, "白菜哦"}, {t0 + 5, 15, "没得比"}}));
    // A link with no known item form is its own item key. The full-width digits in "１２.5元" read as
    // 12.5.
    EXPECT_EQ(*store.priceHistory("https://go.example/x", 0), (std::vector<PricePoint>{{t0, 12.5, "值值值"}}));
    // An unknown item gives an empty history, not an error.
    EXPECT_TRUE(store.priceHistory("jd:999", 0)->empty());

    const auto lows = store.lowestPrices({"jd:100", "tb:7", "jd:999"}, 0);
    ASSERT_TRUE(lows) << lows.error();
    // jd:100's lowest price is 89 over its 4 points. tb:7's lowest is 5 over 2 points, because "0"
    // was not recorded. The unknown item yields nullopt in its position.
    EXPECT_EQ(*lows, (std::vector<std::optional<PriceLow>>{PriceLow{89, 4}, PriceLow{5, 2}, std::nullopt}));
    // Counting from t0+2, the remaining points are 95 and 95, giving {95, 2}.
    EXPECT_EQ(store.lowestPrices({"jd:100"}, t0 + 2)->at(0), (PriceLow{95, 2}));
    EXPECT_TRUE(store.lowestPrices({}, 0)->empty());

    // Several items at once, in the order asked; one asked twice is given twice.
    const auto histories = store.priceHistories({"tb:7", "jd:999", "jd:100", "tb:7"}, t0 + 2);
    ASSERT_TRUE(histories) << histories.error();
    const std::vector<PricePoint> tmall{{t0 + 5, 15, "没得比"}};
    // Answers are positional, so tb:7 appears twice and the unknown item gets an empty list in its
    // slot.
    EXPECT_EQ(*histories,
              (std::vector<std::vector<PricePoint>>{tmall, {}, *store.priceHistory("jd:100", t0 + 2), tmall}));
    EXPECT_TRUE(store.priceHistories({}, 0)->empty());
}

// A pass's verdicts as the service makes them: the new deals are stored
// (their own prices with them) before they are judged.
TYPED_TEST(ServiceStoreTest, JudgesNewDealsAgainstTheirItemsHistory)
{
    ServiceStore& store = *this->store;
    // t0 is 1000 days, so t0 - 100 * Day stays positive.
    const StoreTime t0 = 1'000 * Day;
    ASSERT_TRUE(store.addDeals({priced("https://item.jd.com/1.html", "", "100", "白菜哦")}, t0 - 100 * Day));
    ASSERT_TRUE(store.addDeals({priced("https://item.jd.com/1.html", "", "99", "值值值")}, t0 - 30 * Day));
    ASSERT_TRUE(store.addDeals({priced("https://item.jd.com/1.html", "", "0.01", "慢慢买")}, t0 - 20 * Day));
    ASSERT_TRUE(store.addDeals({priced("https://item.jd.com/1.html", "", "101", "白菜哦")}, t0 - 10 * Day));
    // The version before the batch marks where this pass's deals begin. dealsAfter(latestId) then
    // returns just these four.
    const auto before = store.dealsVersion();
    ASSERT_TRUE(before);
    // The "?new" link and the mobile link both resolve to jd:1. jd:2 has no history, and the last
    // deal has no price.
    ASSERT_TRUE(store.addDeals({priced("https://item.jd.com/1.html?new", "", "89", "没得比"),
                                priced("https://item.m.jd.com/product/1.html", "", "0.02", "值值值"),
                                priced("https://item.jd.com/2.html", "", "50", "白菜哦"),
                                priced("https://d/priceless", "", "", "白菜哦")},
                               t0));
    const auto fresh = store.dealsAfter(before->latestId, 10);
    ASSERT_TRUE(fresh);
    ASSERT_EQ(fresh->size(), 4u);

    // Each fresh deal is judged in order against the stored history of its item.
    const auto verdicts = dealVerdicts(store, *fresh);
    ASSERT_TRUE(verdicts) << verdicts.error();
    std::vector<std::string> texts;
    for (const monitor::PriceVerdict& verdict : *verdicts)
        texts.push_back(verdict.text());
    // ¥100 is older than 90 days and ¥0.01 was no price: ¥89 is a new low
    // over 30 days, ¥0.02 is marked; the others have no history.
    EXPECT_EQ(texts, (std::vector<std::string>{"新史低", "疑似异常价", "", ""}));
    // daysKnown is 30 because the oldest point counted is the 99 from 30 days ago. The 100 from
    // 100 days ago lies outside the span.
    EXPECT_EQ(verdicts->at(0).daysKnown, 30);
}

TYPED_TEST(ServiceStoreTest, GivesTheHistoriesOfMoreItemsThanOneStatementNames)
{
    ServiceStore& store = *this->store;
    // Asking for twice the per-statement item limit plus 7 forces the lookup over at least three
    // statements.
    const int count = static_cast<int>(2 * sql::HistoryItemsPerStatement) + 7;
    std::vector<monitor::FeedDeal> deals;
    std::vector<std::string> items;
    for (int n = 0; n < count; ++n) {
        deals.push_back(priced("https://item.jd.com/" + std::to_string(n) + ".html", "", std::to_string(n + 1),
                               "慢慢买"));
        // Items are asked in reverse. Position n asks for jd:(count-1-n), whose stored price was
        // count-n.
        items.push_back("jd:" + std::to_string(count - 1 - n));
    }
    ASSERT_TRUE(store.addDeals(deals, 10));
    items.push_back("jd:unknown");
    const auto histories = store.priceHistories(items, 0);
    ASSERT_TRUE(histories) << histories.error();
    ASSERT_EQ(histories->size(), items.size());
    for (int n = 0; n < count; ++n)
        EXPECT_EQ(histories->at(n), (std::vector<PricePoint>{{10, double(count - n), "慢慢买"}})) << items[n];
    // The unknown item appended last still gets its own empty slot.
    EXPECT_TRUE(histories->back().empty());
}

// A rule alerts an item again within the window only at a price lower by
// the drop; outside it at any price; a post without a price only outside it.
TYPED_TEST(ServiceStoreTest, AnItemAlertsARuleAgainOnlyWhenCheaperByTheDropWithinTheWindow)
{
    ServiceStore& store = *this->store;
    // The window is 100 ms, so it starts at now - 99, and the drop is 5 %. Within the window, a
    // rule alerts an item again only at a price at least 5 % below its last alert.
    const auto admit = [&](std::string_view rule, std::optional<double> price, StoreTime now) {
        const auto admitted = store.admitItemAlert(rule, "jd:1", price, now, now - 100 + 1, 5);
        EXPECT_TRUE(admitted) << admitted.error();
        return admitted && *admitted;
    };
    // Trace: 100 at 1000. 98 is only 2 % lower and is refused. 95 is 5 % lower, is admitted and
    // becomes the new reference, so 94 is refused. At 1129 the window starts at 1030, which still
    // covers the alert at 1030. At 1130 it starts at 1031, so any price passes.
    EXPECT_TRUE(admit("r1", 100, 1000));
    EXPECT_FALSE(admit("r1", 98, 1010)) << "2 % lower";
    EXPECT_FALSE(admit("r1", std::nullopt, 1020)) << "no price";
    EXPECT_TRUE(admit("r2", 98, 1020)) << "another rule";
    EXPECT_TRUE(admit("r1", 95, 1030)) << "5 % lower";
    EXPECT_FALSE(admit("r1", 94, 1040)) << "1 % below the last alert";
    EXPECT_FALSE(admit("r1", 200, 1129));
    EXPECT_TRUE(admit("r1", 200, 1130)) << "the window has passed";
    // r3's first alert had no price. Nothing can be compared within the window, so a price is
    // admitted only at 1100, when the window starts at 1001.
    EXPECT_TRUE(admit("r3", std::nullopt, 1000));
    EXPECT_FALSE(admit("r3", 1, 1050)) << "no price to compare with";
    EXPECT_TRUE(admit("r3", 1, 1100));

    // Retention forgets the alerts before its time.
    EXPECT_EQ(*store.pruneOlderThan(Retained::ItemAlerts, 1101, 10), 2);
    // The prune removed r2's alert at 1020 and r3's at 1100, so r2 alerts afresh. r1's alert at
    // 1130 remains, and 199 is not 5 % below 200.
    EXPECT_TRUE(admit("r2", 98, 1102));
    EXPECT_FALSE(admit("r1", 199, 1102));
}

TYPED_TEST(ServiceStoreTest, UpgradesADatabaseOfTheFirstSchemaInPlace)
{
    ASSERT_TRUE(this->store->addDeals({priced("https://item.jd.com/1.html", "", "10", "慢慢买")}, 1));
    ASSERT_TRUE(this->store->addKeywords({"奶粉"}, 1));
    // The store is closed before its schema is rolled back underneath it.
    this->store.reset();
    // The first schema: the same tables, without the price history, the push
    // counts, the access keys, the words' owners, the indexes of retention and
    // the items alerted.
    ASSERT_EQ(test::runStatements(
                  this->location,
                  "DROP TABLE item_alerts; DROP TABLE prices; DROP TABLE target_pushes; DROP TABLE access_keys;"
                  " DROP TABLE machine_owners; DROP TABLE keyword_owners; DROP TABLE scrape_owners;"
                  " DROP INDEX pushes_sent; DROP INDEX pushes_deal; DROP INDEX feedback_received;"
                  " DROP INDEX feedback_client; ALTER TABLE feedback DROP COLUMN client;"
                  " DROP INDEX keywords_word_key; ALTER TABLE keywords DROP COLUMN word_key;"
                  " UPDATE schema_version SET version = 1"),
              "");

    // Opening the store again runs the upgrade from version 1.
    std::unique_ptr<ServiceStore> upgraded = openStore(this->location);
    ASSERT_NE(upgraded, nullptr);
    EXPECT_EQ(*upgraded->schemaVersion(), CurrentSchemaVersion);
    EXPECT_EQ(upgraded->counts()->deals, 1);
    // The deal survived, but its price lived in the dropped table, so the history starts empty.
    EXPECT_TRUE(upgraded->priceHistory("jd:1", 0)->empty());
    ASSERT_TRUE(upgraded->addDeals({priced("https://item.jd.com/1.html", "", "9", "慢慢买")}, 2));
    EXPECT_EQ(*upgraded->priceHistory("jd:1", 0), (std::vector<PricePoint>{{2, 9, "慢慢买"}}));
    // The recreated push-count table records the first call (true) and refuses the identical
    // repeat (false).
    EXPECT_TRUE(*upgraded->countTargetPush("即时达|k1", 1, 1));
    EXPECT_FALSE(*upgraded->countTargetPush("即时达|k1", 1, 1));
    // A word known before owners were kept is still scraped, and taken up by
    // the rules that name it when the words are reconciled.
    ASSERT_TRUE(upgraded->addKeywords({"孤儿"}, 1));
    // An empty word_key makes every word look as if it was stored before owners were kept.
    ASSERT_EQ(test::runStatements(this->location, "UPDATE keywords SET word_key = ''"), "");
    EXPECT_EQ(upgraded->claimKeyword("a", 5, 100)->value_or(""), "奶粉");
    // 1 word is forgotten: "孤儿", which no machine's rules name.
    EXPECT_EQ(upgraded->reconcileWords({{"m1", {"奶粉"}}}, 6).value(), 1);
    ASSERT_EQ(upgraded->keywords()->size(), 1u);
    // m1 was 奶粉's only owner, so dropping all of m1's words removes it.
    EXPECT_FALSE(upgraded->setOwnerWords("m1", {}, 7, 0)->refused);
    EXPECT_TRUE(upgraded->keywords()->empty()) << "its owner dropped it";

    // A database of a newer schema than this build knows is refused.
    upgraded.reset();
    // Version 99 is above CurrentSchemaVersion.
    ASSERT_EQ(test::runStatements(this->location, "UPDATE schema_version SET version = 99"), "");
    auto refused = test::tryOpenStore(this->location);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("newer"), std::string::npos) << refused.error();
}

// A write that fails half-way is rolled back whole, and the connection it
// ran on serves the next call.
TYPED_TEST(ServiceStoreTest, AFailedWriteKeepsNothingAndTheStoreGoesOn)
{
    ServiceStore& store = *this->store;
    ASSERT_TRUE(store.addDeals({priced("https://item.jd.com/1.html", "", "10", "慢慢买")}, 1));
    // Without the price history a deal with a price fails after the deal
    // itself was written.
    ASSERT_EQ(test::runStatements(this->location, "DROP TABLE prices"), "");
    // These deals carry a price, so writing them reaches the missing prices table after the deal
    // rows. The whole call must then be undone.
    const auto failed = store.addDeals({deal("https://d/new", ""), deal("https://d/other", "")}, 2);
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().find("add deals"), std::string::npos) << failed.error();
    const auto history = store.priceHistory("jd:1", 0);
    // A read that needs the missing table fails too, and its error names the price history.
    ASSERT_FALSE(history);
    EXPECT_NE(history.error().find("price history"), std::string::npos) << history.error();

    // Neither deal of the failed batch was kept.
    EXPECT_EQ(store.counts()->deals, 1);
    // The same store goes on serving writes that avoid the prices table: rules, and a deal without
    // a price.
    ASSERT_TRUE(store.replaceRules("m1", {rule("奶粉", "即时达|k1")}));
    ASSERT_TRUE(store.addDeals({priced("https://d/priceless", "", "", "慢慢买")}, 3));
    EXPECT_EQ(keys(*store.newestDeals(5)),
              (std::vector<std::string>{"https://d/priceless", "https://item.jd.com/1.html"}));
}

TYPED_TEST(ServiceStoreTest, AnUploadReplacesOnlyThatMachinesRules)
{
    ServiceStore& store = *this->store;
    ASSERT_TRUE(store.replaceRules("m1", {rule("奶粉", "即时达|k1"), rule("桌面", "电脑端提醒")}));
    ASSERT_TRUE(store.replaceRules("m2", {rule("手机", "息知|k2")}));
    // The second upload for m1 replaces only m1's rules. m2 is untouched.
    ASSERT_TRUE(store.replaceRules("m1", {rule("尿布", "WxPusher|UID_1")}));

    auto m1 = store.rulesOf("m1");
    ASSERT_TRUE(m1) << m1.error();
    ASSERT_EQ(m1->size(), 1u);
    // line() joins the seven cells with "<>", keeping empty cells and the leading space.
    EXPECT_EQ(m1->at(0).line(), "尿布<>旧<>10<><>什么值得买<> 京东<>WxPusher|UID_1");
    EXPECT_EQ(m1->at(0).machineId, "m1");

    // allRules lists by machine, then by position within the upload. m1's a (0) and b (1) come
    // before m2's rule.
    ASSERT_TRUE(store.replaceRules("m1", {rule("a", "电脑端提醒"), rule("b", "息知|k")}));
    auto all = store.allRules();
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 3u);
    EXPECT_EQ(all->at(0).cells[0], "a");
    EXPECT_FALSE(all->at(0).pushable);
    EXPECT_EQ(all->at(1).position, 1);
    EXPECT_TRUE(all->at(1).pushable);
    EXPECT_EQ(all->at(2).machineId, "m2");

    ASSERT_TRUE(store.replaceRules("m1", {}));
    EXPECT_TRUE(store.rulesOf("m1")->empty());
    auto counts = store.counts();
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->machines, 1);
    // Emptying m1's rules removes m1 as a machine, leaving only m2 and its one rule.
    EXPECT_EQ(counts->rules, 1);
}

TYPED_TEST(ServiceStoreTest, RecordsAPushForOneCallerOnly)
{
    ServiceStore& store = *this->store;
    // The rule's push key is 64 characters long.
    const std::string ruleKey = rule("奶粉", "即时达|k1").pushKey();
    EXPECT_EQ(ruleKey.size(), 64u);
    // recordPush is true only for the first record of a rule and deal pair. A different deal under
    // the same rule is new.
    EXPECT_TRUE(*store.recordPush(ruleKey, "https://d/a", "即时达", 1));
    EXPECT_FALSE(*store.recordPush(ruleKey, "https://d/a", "即时达", 2));
    EXPECT_TRUE(*store.recordPush(ruleKey, "https://d/b", "即时达", 3));

    // Many callers at once, as several processes finding the same deal.
    std::atomic<int> winners{0};
    std::atomic<int> failures{0};
    {
        // The jthreads join at the end of this block, before the counts are read.
        std::vector<std::jthread> callers;
        for (int i = 0; i < 8; ++i)
            callers.emplace_back([&] {
                const StoreResult<bool> won = store.recordPush(ruleKey, "https://d/race", "息知", 4);
                if (!won)
                    ++failures;
                else if (*won)
                    ++winners;
            });
    }
    EXPECT_EQ(failures.load(), 0);
    // Exactly one of the 8 racing callers wins, and none sees an error.
    EXPECT_EQ(winners.load(), 1);
    // 3 pushes: d/a, d/b and d/race.
    EXPECT_EQ(store.counts()->pushes, 3);
}

TYPED_TEST(ServiceStoreTest, KeepsFeedbackAndSiteHealth)
{
    ServiceStore& store = *this->store;
    // Empty bounds ({}) impose no limit here. The fields are the text, machine id, version, time
    // and client.
    ASSERT_EQ(store.addFeedback({"第一条", "BFEBFBFF-000906EA", "1.0", 10, "192.0.2.1"}, {}).value(),
              FeedbackKept::Kept);
    ASSERT_EQ(store.addFeedback({"second", "", "", 20}, {}).value(), FeedbackKept::Kept);
    auto feedback = store.latestFeedback(10);
    ASSERT_TRUE(feedback) << feedback.error();
    ASSERT_EQ(feedback->size(), 2u);
    // Newest first: the entry received at 20 comes before the one at 10.
    EXPECT_EQ(feedback->at(0).text, "second");
    EXPECT_EQ(feedback->at(1).machineId, "BFEBFBFF-000906EA");
    EXPECT_EQ(feedback->at(1).appVersion, "1.0");
    EXPECT_EQ(feedback->at(1).received, 10);
    EXPECT_EQ(feedback->at(1).client, "192.0.2.1");

    const SiteHealth failing{"白菜哦", 100, 200, "HTTP 429", 5000, 2};
    ASSERT_TRUE(store.saveSiteHealth({"白菜哦", 100, 0, "", 0, 0}));
    // A second save for the same site replaces its first record, so two sites remain.
    ASSERT_TRUE(store.saveSiteHealth(failing));
    ASSERT_TRUE(store.saveSiteHealth({"慢慢买", 300, 0, "", 0, 0}));
    auto sites = store.siteHealth();
    ASSERT_TRUE(sites) << sites.error();
    ASSERT_EQ(sites->size(), 2u);
    const auto found =
        std::find_if(sites->begin(), sites->end(), [](const SiteHealth& s) { return s.site == "白菜哦"; });
    ASSERT_NE(found, sites->end());
    EXPECT_EQ(*found, failing);
}

TYPED_TEST(ServiceStoreTest, LeasesEachDueKeywordToOneOwner)
{
    ServiceStore& store = *this->store;
    ASSERT_TRUE(store.addKeywords({"奶粉", "手机"}, 100));
    // Adding a known keyword again leaves its due time at 100 instead of moving it to 900.
    ASSERT_TRUE(store.addKeywords({"奶粉"}, 900)); // known already: stays due at 100

    // The arguments are owner, now and lease length. At 50 nothing is due yet, because both words
    // are due at 100.
    EXPECT_EQ(*store.claimKeyword("a", 50, 1000), std::nullopt) << "not due yet";
    const auto first = store.claimKeyword("a", 1000, 1000);
    const auto second = store.claimKeyword("b", 1000, 1000);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->has_value() && second->has_value());
    EXPECT_NE(**first, **second);
    // Both leases, taken at 1000 for 1000, run until 2000.
    EXPECT_EQ(*store.claimKeyword("c", 1500, 1000), std::nullopt) << "both are held";

    // Only the lease holder can finish. Finishing records the scrape at 1500 and makes the word
    // due again at 9000.
    EXPECT_FALSE(*store.finishKeyword(**first, "b", 1500, 9000)) << "not b's lease";
    EXPECT_TRUE(*store.finishKeyword(**first, "a", 1500, 9000));
    // a's keyword is due again at 9000; b's lease ran out at 2000.
    EXPECT_EQ(*store.claimKeyword("c", 2500, 1000), *second);
    EXPECT_FALSE(*store.finishKeyword(**second, "b", 2600, 9000)) << "b's lease ran out and c holds it";

    auto states = store.keywords();
    ASSERT_TRUE(states);
    ASSERT_EQ(states->size(), 2u);
    for (const KeywordState& state : *states) {
        if (state.keyword == **first) {
            EXPECT_EQ(state.lastScraped, 1500);
            EXPECT_EQ(state.nextDue, 9000);
            EXPECT_EQ(state.leaseOwner, "");
        } else {
            EXPECT_EQ(state.lastScraped, 0);
            EXPECT_EQ(state.leaseOwner, "c");
        }
    }
}

TYPED_TEST(ServiceStoreTest, ARenewedLeaseOutlivesItsFirstEndAndARemovedKeywordIsNoLongerClaimed)
{
    ServiceStore& store = *this->store;
    ASSERT_TRUE(store.addKeywords({"奶粉", "手机", "耳机"}, 0));
    // The lease is taken at 10 for 1000, so it would end at 1010.
    const auto held = store.claimKeyword("a", 10, 1000);
    ASSERT_TRUE(held && held->has_value());

    EXPECT_FALSE(*store.renewKeyword(**held, "b", 5000)) << "not b's lease";
    // Only the holder can renew.
    EXPECT_TRUE(*store.renewKeyword(**held, "a", 5000));
    // Past the first lease's end, the renewed one still keeps others out.
    for (int n = 0; n < 3; ++n) {
        // Each claim at 2000 takes one of the two other words or nothing, never the renewed one.
        const auto other = store.claimKeyword("b", 2000, 1000);
        ASSERT_TRUE(other);
        EXPECT_NE(*other, *held);
    }

    // Names that were never known are ignored rather than failing the call.
    ASSERT_TRUE(store.removeKeywords({**held, "耳机", "never known"}));
    auto states = store.keywords();
    ASSERT_TRUE(states);
    ASSERT_EQ(states->size(), 1u);
    EXPECT_NE(states->front().keyword, **held);
    EXPECT_EQ(*store.claimKeyword("c", 10'000, 1000), states->front().keyword);
    // The remaining word is now held by c, so a second claim finds nothing.
    EXPECT_EQ(*store.claimKeyword("c", 10'000, 1000), std::nullopt);
    // The removed keyword's lease ended with it.
    EXPECT_FALSE(*store.finishKeyword(**held, "a", 10'000, 20'000));
}

TYPED_TEST(ServiceStoreTest, ConcurrentClaimsNeverShareAKeyword)
{
    ServiceStore& store = *this->store;
    std::vector<std::string> words;
    for (int i = 0; i < 12; ++i)
        words.push_back("词" + std::to_string(i));
    // All 12 words are due from 0.
    ASSERT_TRUE(store.addKeywords(words, 0));

    std::mutex mutex;
    std::multiset<std::string> claimed;
    std::atomic<int> failures{0};
    const auto claim = [&](const std::string& owner) {
        // A 60000 lease means no claim expires during the test, so no word can be claimed twice
        // legitimately.
        const auto got = store.claimKeyword(owner, 10, 60000);
        if (!got)
            ++failures;
        else if (got->has_value()) {
            std::lock_guard lock(mutex);
            claimed.insert(**got);
        }
    };
    {
        std::vector<std::jthread> workers;
        // 6 workers make 3 claims each: 18 attempts for 12 words.
        for (int w = 0; w < 6; ++w)
            workers.emplace_back([&, w] {
                for (int n = 0; n < 3; ++n)
                    claim("worker" + std::to_string(w));
            });
    }
    // A claim that lost a race for a row may come back empty although other
    // rows are due; whatever is left is claimed once more here.
    for (std::size_t n = 0; n < words.size(); ++n)
        claim("sweeper");
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(claimed.size(), words.size());
    // The total equals the number of distinct words, so no word was claimed twice and none was
    // left over.
    EXPECT_EQ(std::set<std::string>(claimed.begin(), claimed.end()).size(), words.size());
}

// Hashes the key with a fresh salt. If hashing fails, the test is marked failed and the salt and
// digest are left empty.
AccessKeyRecord newKey(const std::string& name, const std::string& key, StoreTime created)
{
    const std::optional<AccessKeyHash> hash = hashNewAccessKey(key);
    EXPECT_TRUE(hash);
    // The record is built with revoked and machines both 0.
    return {name, hash ? hash->salt : "", hash ? hash->digest : "", created, 0, 0};
}

TYPED_TEST(ServiceStoreTest, KeepsAccessKeysAsHashesAndNeverReusesAName)
{
    ServiceStore& store = *this->store;
    const std::string key = *makeAccessKey();
    ASSERT_TRUE(*store.addAccessKey(newKey("家里", key, 5)));
    // A second key under an existing name is refused.
    EXPECT_FALSE(*store.addAccessKey(newKey("家里", *makeAccessKey(), 6)));
    ASSERT_TRUE(*store.addAccessKey(newKey("office", *makeAccessKey(), 7)));

    auto keys = store.accessKeys();
    ASSERT_TRUE(keys) << keys.error();
    ASSERT_EQ(keys->size(), 2u);
    const AccessKeyRecord& home = keys->at(1);
    EXPECT_EQ(home.name, "家里");
    EXPECT_EQ(home.created, 5);
    EXPECT_EQ(home.revoked, 0);
    // The stored digest does not contain the key's hex part (after "tsk_").
    EXPECT_EQ(home.digest.find(key.substr(4)), std::string::npos);
    EXPECT_TRUE(accessKeyMatches(key, {home.salt, home.digest}));
    EXPECT_FALSE(accessKeyMatches(key, {keys->at(0).salt, keys->at(0).digest}));
    // Changing only the last character of the key makes it stop matching.
    EXPECT_FALSE(accessKeyMatches(key.substr(0, key.size() - 1) + (key.back() == '0' ? "1" : "0"),
                                  {home.salt, home.digest}));

    EXPECT_TRUE(*store.revokeAccessKey("家里", 0));
    // A key already revoked, or a name never known, reports false.
    EXPECT_FALSE(*store.revokeAccessKey("家里", 9));
    EXPECT_FALSE(*store.revokeAccessKey("nobody", 9));
    EXPECT_GT(store.accessKeys()->at(1).revoked, 0);
    // A revoked key's name stays taken.
    EXPECT_FALSE(*store.addAccessKey(newKey("家里", *makeAccessKey(), 10)));
}

TYPED_TEST(ServiceStoreTest, AMachineIdBelongsToTheFirstKeyThatUploadsForIt)
{
    ServiceStore& store = *this->store;
    // Rules stored before keys existed go to the first key that uploads.
    ASSERT_TRUE(store.replaceRules("old", {rule("旧规则", "息知|k0")}));
    // Rules stored without an owner go to b, the first key that uploads for that machine id.
    EXPECT_EQ(*store.replaceOwnedRules("old", "b", 5, {rule("新规则", "息知|k0")}, 1), RulesChange::Replaced);
    EXPECT_EQ(*store.replaceOwnedRules("old", "a", 5, {}, 2), RulesChange::OwnedByAnother);
    ASSERT_EQ(store.rulesOf("old")->size(), 1u);
    EXPECT_EQ(store.rulesOf("old")->at(0).cells[0], "新规则");

    // Each key holds at most its bound of machine ids; one it holds stays
    // its own, also once its rules are cleared.
    EXPECT_EQ(*store.replaceOwnedRules("m1", "a", 2, {rule("1", "息知|k")}, 3), RulesChange::Replaced);
    EXPECT_EQ(*store.replaceOwnedRules("m2", "a", 2, {rule("2", "息知|k")}, 3), RulesChange::Replaced);
    // With a bound of 2, the third machine id is refused. It gets neither rules nor an owner.
    EXPECT_EQ(*store.replaceOwnedRules("m3", "a", 2, {rule("3", "息知|k")}, 3), RulesChange::TooManyMachines);
    EXPECT_TRUE(store.rulesOf("m3")->empty());
    EXPECT_EQ(*store.machineOwner("m3"), std::nullopt);
    // Clearing m1's rules keeps a as its owner, so b is still refused afterwards.
    EXPECT_EQ(*store.replaceOwnedRules("m1", "a", 2, {}, 4), RulesChange::Replaced);
    EXPECT_TRUE(store.rulesOf("m1")->empty());
    EXPECT_EQ(*store.replaceOwnedRules("m1", "b", 5, {rule("x", "息知|k")}, 5), RulesChange::OwnedByAnother);
    EXPECT_TRUE(store.rulesOf("m1")->empty());
    EXPECT_EQ(*store.machineOwner("m1"), "a");
    const auto owners = store.machineOwners();
    ASSERT_TRUE(owners) << owners.error();
    EXPECT_EQ(*owners, (std::map<std::string, std::string, std::less<>>{{"m1", "a"}, {"m2", "a"}, {"old", "b"}}));

    ASSERT_TRUE(*store.addAccessKey(newKey("a", *makeAccessKey(), 1)));
    // The machine count is derived from the stored owners, so a key record added after the uploads
    // still reports 2.
    EXPECT_EQ(store.accessKeys()->at(0).machines, 2);
}

// Concurrent uploads of one key for new machine ids never take it past its
// bound, on PostgreSQL's several connections too.
TYPED_TEST(ServiceStoreTest, ConcurrentUploadsOfOneKeyKeepItsBound)
{
    ServiceStore& store = *this->store;
    ASSERT_TRUE(*store.addAccessKey(newKey("k", *makeAccessKey(), 1)));
    std::atomic<int> replaced{0};
    std::atomic<int> failures{0};
    {
        std::vector<std::jthread> uploads;
        for (int i = 0; i < 12; ++i)
            uploads.emplace_back([&, i] {
                // 12 concurrent uploads, each for a new machine id under key k, against a bound of
                // 3.
                const auto change = store.replaceOwnedRules("m" + std::to_string(i), "k", 3, {rule("w", "息知|k")}, 2);
                if (!change)
                    ++failures;
                else if (*change == RulesChange::Replaced)
                    ++replaced;
            });
    }
    EXPECT_EQ(failures.load(), 0);
    // Exactly the bound is admitted, with no errors, and only those 3 machines are stored.
    EXPECT_EQ(replaced.load(), 3);
    EXPECT_EQ(store.counts()->machines, 3);
}

TYPED_TEST(ServiceStoreTest, OwnersWordsAreReplacedSharedAndBounded)
{
    ServiceStore& store = *this->store;
    // The set of every keyword currently stored, whoever owns it.
    const auto words = [&] {
        std::set<std::string> known;
        const auto states = store.keywords();
        for (const KeywordState& state : *states)
            known.insert(state.keyword);
        return known;
    };
    // The duplicate 奶粉 and the empty word are dropped, leaving 2 words, both new and not yet
    // scraped. The last argument is the bound on the total number of known words.
    auto a = store.setOwnerWords("a", {"奶粉", "手机", "奶粉", ""}, 10, 3);
    ASSERT_TRUE(a) << a.error();
    EXPECT_FALSE(a->refused);
    EXPECT_EQ(a->added, 2);
    EXPECT_EQ(a->known, 2);
    EXPECT_EQ(a->unscraped, (std::vector<std::string>{"奶粉", "手机"}));
    // b's word is already known, so nothing is added and the total stays 2.
    auto b = store.setOwnerWords("b", {"手机"}, 20, 3);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->added, 0);
    EXPECT_EQ(b->known, 2);

    // Past the bound: refused, and nothing changes, not even a's old words.
    auto over = store.setOwnerWords("a", {"耳机", "牙膏", "洗衣液"}, 30, 3);
    ASSERT_TRUE(over) << over.error();
    EXPECT_TRUE(over->refused);
    // known reports the total that would result, 4, which is over the bound of 3. a's old words
    // are kept.
    EXPECT_EQ(over->known, 4);
    EXPECT_EQ(words(), (std::set<std::string>{"奶粉", "手机"}));

    // Within it: a's 奶粉 goes, 手机 stays for b, 耳机 is new and due at once.
    auto replaced = store.setOwnerWords("a", {"耳机"}, 40, 3);
    ASSERT_TRUE(replaced);
    EXPECT_FALSE(replaced->refused);
    // a's 奶粉 is dropped. 手机 stays because b still names it.
    EXPECT_EQ(replaced->dropped, 1);
    EXPECT_EQ(words(), (std::set<std::string>{"手机", "耳机"}));
    // 手机, due since 10, is claimed before 耳机, which is due at 40.
    EXPECT_EQ(store.claimKeyword("w", 40, 100)->value_or(""), "手机") << "due since 10";
    ASSERT_TRUE(store.finishKeyword("手机", "w", 41, 1000));
    // unscraped lists only the words that have not been scraped yet.
    EXPECT_TRUE(store.setOwnerWords("b", {"手机"}, 50, 3)->unscraped.empty()) << "scraped at 41";

    // An owner that names no word any more leaves; a known word stays
    // within any bound.
    ASSERT_TRUE(store.setOwnerWords("a", {}, 60, 1));
    // A word that is already known is accepted even with a bound of 1.
    EXPECT_FALSE(store.setOwnerWords("b", {"手机"}, 60, 1)->refused);
    EXPECT_EQ(words(), (std::set<std::string>{"手机"}));

    // Reconciling adds what the rules name and forgets what no owner names.
    ASSERT_TRUE(store.addKeywords({"孤儿"}, 0));
    // Reconciling adds c's 洗衣液 and forgets the ownerless 孤儿, so it reports 1.
    const auto forgotten = store.reconcileWords({{"c", {"洗衣液"}}, {"b", {"手机"}}}, 70);
    ASSERT_TRUE(forgotten) << forgotten.error();
    EXPECT_EQ(*forgotten, 1);
    EXPECT_EQ(words(), (std::set<std::string>{"手机", "洗衣液"}));
}

TYPED_TEST(ServiceStoreTest, ClaimsTakeTurnsBetweenOwners)
{
    ServiceStore& store = *this->store;
    // One owner queues many words first; another owner's one word, queued
    // later, is claimed second, not last.
    std::vector<std::string> many;
    for (int i = 0; i < 6; ++i)
        many.push_back("批量" + std::to_string(i));
    ASSERT_TRUE(store.setOwnerWords("bulk", many, 10, 0));
    ASSERT_TRUE(store.setOwnerWords("real", {"奶粉"}, 20, 0));
    ASSERT_TRUE(store.setOwnerWords("third", {"手机", "耳机"}, 30, 0));
    std::vector<std::string> order;
    // Claims rotate between owners in the order they first queued: bulk, real, third, bulk, third.
    // Then bulk's remaining words follow.
    for (int n = 0; n < 9; ++n) {
        const auto claimed = store.claimKeyword("w", 100, 1000);
        ASSERT_TRUE(claimed) << claimed.error();
        ASSERT_TRUE(claimed->has_value());
        order.push_back(**claimed);
    }
    // Once all 9 words are leased, nothing more can be claimed.
    EXPECT_EQ(*store.claimKeyword("w", 100, 1000), std::nullopt);
    EXPECT_EQ(order, (std::vector<std::string>{"批量0", "奶粉", "手机", "批量1", "耳机", "批量2", "批量3", "批量4",
                                               "批量5"}));
}

TYPED_TEST(ServiceStoreTest, FeedbackIsBoundedPerClientAndInAll)
{
    ServiceStore& store = *this->store;
    const FeedbackBounds bounds{2, 100, 4};
    const auto add = [&](const std::string& client, StoreTime at) {
        return store.addFeedback({"text", "", "", at, client}, bounds).value();
    };
    EXPECT_EQ(add("192.0.2.1", 50), FeedbackKept::Kept); // before the span: not counted for the client
    EXPECT_EQ(add("192.0.2.1", 100), FeedbackKept::Kept);
    EXPECT_EQ(add("192.0.2.1", 110), FeedbackKept::Kept);
    EXPECT_EQ(add("192.0.2.1", 120), FeedbackKept::ClientFull);
    EXPECT_EQ(add("192.0.2.2", 130), FeedbackKept::Kept);
    EXPECT_EQ(add("192.0.2.3", 140), FeedbackKept::StoreFull);
    // The two refused entries were not stored.
    EXPECT_EQ(store.counts()->feedback, 4);
}

TYPED_TEST(ServiceStoreTest, RetentionDeletesOldRecordsInBatchesAndKeepsAPushedDeal)
{
    ServiceStore& store = *this->store;
    tessaro::test::ManualClock clock;
    const StoreTime t0 = clock.now();
    const StoreTime day = 24LL * 60 * 60 * 1000;
    // Five old deals (one of them pushed), one new; their prices with them.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(store.addDeals({priced("https://item.jd.com/" + std::to_string(i) + ".html", "", "10", "慢慢买")},
                                   t0 + i));
    // Deal 0 is named by a push dated day 50. Deal 1's push is dated t0.
    ASSERT_TRUE(store.recordPush("rule", "https://item.jd.com/0.html", "息知", t0 + 50 * day));
    ASSERT_TRUE(store.recordPush("rule", "https://item.jd.com/1.html", "息知", t0));
    ASSERT_TRUE(store.addFeedback({"old", "", "", t0, "192.0.2.1"}, {}));
    // The clock moves 100 days ahead, making deals 0 to 4 older than the deal age limit.
    clock.advance(std::chrono::hours(24 * 100));
    ASSERT_TRUE(store.addDeals({priced("https://item.jd.com/9.html", "", "10", "慢慢买")}, clock.now()));
    ASSERT_TRUE(store.addFeedback({"new", "", "", clock.now(), "192.0.2.1"}, {}));

    std::ostringstream logText;
    ServiceLog log(logText);
    StoreRetention::Options options;
    // A batch of 2 makes each sweep delete in several rounds, with no pause between them.
    options.batch = 2;
    options.pause = std::chrono::milliseconds(0);
    options.pricesDays = 400;
    options.feedbackDays = 30;
    StoreRetention retention(store, log, clock, options);
    const StoreRetention::Swept swept = retention.sweepOnce();
    EXPECT_FALSE(swept.storeFailed) << logText.str();
    EXPECT_EQ(swept.pushes, 1); // the one sent on the first day
    EXPECT_EQ(swept.deals, 4);  // deal 0 stays: a push of day 50 names it
    EXPECT_EQ(swept.prices, 0); // within 400 days
    EXPECT_EQ(swept.feedback, 1);
    const auto deals = store.newestDeals(10);
    ASSERT_TRUE(deals);
    EXPECT_EQ(keys(*deals), (std::vector<std::string>{"https://item.jd.com/9.html", "https://item.jd.com/0.html"}));
    EXPECT_EQ(store.latestFeedback(10)->size(), 1u);
    // Deal 0's push record from day 50 survived, so the same push is still refused.
    EXPECT_FALSE(*store.recordPush("rule", "https://item.jd.com/0.html", "息知", clock.now()));

    // Past 400 days the prices go too, the item's last one with them: a new
    // price is compared with nothing and kept.
    clock.advance(std::chrono::hours(24 * 301));
    const StoreRetention::Swept later = retention.sweepOnce();
    // At day 401 the five prices from t0 exceed 400 days. jd:9's price from day 100 stays.
    EXPECT_EQ(later.prices, 5);
    EXPECT_EQ(later.pushes, 1);
    // Deal 9 is now older than the limit, and deal 0 lost its push of day 50 in this sweep, so
    // both go.
    EXPECT_EQ(later.deals, 2);
    EXPECT_TRUE(store.priceHistory("jd:0", 0)->empty());
    EXPECT_EQ(store.priceHistory("jd:9", 0)->size(), 1u);
    EXPECT_GT(store.sizeBytes().value(), 0);
    // The log names the number of deals deleted by the first sweep and the age limit used.
    EXPECT_NE(logText.str().find("retention: 4 deals older than 90 days deleted"), std::string::npos) << logText.str();
}

TYPED_TEST(ServiceStoreTest, ReopeningKeepsEverything)
{
    ASSERT_TRUE(this->store->addDeals({deal("https://d/a", "")}, 1));
    ASSERT_TRUE(this->store->replaceRules("m1", {rule("奶粉", "即时达|k1")}));
    ASSERT_TRUE(this->store->recordPush("r", "https://d/a", "即时达", 2));
    ASSERT_TRUE(this->store->saveSiteHealth({"值值值", 1, 2, "timeout", 3, 1}));
    // The store is closed so the next open starts from what is on disk.
    this->store.reset();

    std::unique_ptr<ServiceStore> again = openStore(this->location);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(*again->schemaVersion(), CurrentSchemaVersion);
    ASSERT_TRUE(again->ping());
    const auto counts = again->counts();
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->deals, 1);
    EXPECT_EQ(counts->rules, 1);
    // The rule's target is not desktop-only, so it counts as pushable.
    EXPECT_EQ(counts->pushableRules, 1);
    EXPECT_EQ(counts->pushes, 1);
    // The reopened store still refuses a push it recorded before closing.
    EXPECT_FALSE(*again->recordPush("r", "https://d/a", "即时达", 3));
    EXPECT_EQ(again->siteHealth()->size(), 1u);
}

} // namespace
} // namespace tessaro::server::service_store_test
