// What the links of a card do, against a loopback copy of our
// service and a hidden browser that knows where each link leads.
#include "controls/MainWindowControls.h"
#include "links/DealLinkActions.h"

#include "controls/HeadlessControlState.h"
#include "controls/HeadlessUiDispatcher.h"
#include "settings/Settings.h"
#include "links/DirectLinkResolver.h"
#include "links/HiddenBrowser.h"
#include "client/ServiceClient.h"
#include "util/text/UrlCoding.h"

#include "support/ServiceFake.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::links::deal_link_actions_test {
namespace {

using search::ResultColumn;
using search::ResultRow;

// Shown while an action works and hidden when it ends; the tests check it is hidden after each
// finished action.
constexpr std::string_view LoadingPicture = controls::LoadingPicture;

// Where each link leads, as the hidden browser would find it; a link it
// does not know stays as it is. `during` runs inside a resolution, while
// the action waits.
class MapBrowser final : public HiddenBrowser {
public:
    // during runs before the lock so a test can change the table while the action is waiting on
    // this resolution; every asked link is recorded, and one without an entry in targets comes
    // back unchanged.
    std::string resolve(const std::string& link, std::stop_token) override
    {
        if (during)
            during();
        std::lock_guard lock(mutex_);
        asked.push_back(link);
        const auto found = targets.find(link);
        return found == targets.end() ? link : found->second;
    }

    std::map<std::string, std::string> targets;
    std::function<void()> during;
    std::vector<std::string> asked;

private:
    std::mutex mutex_;
};

// One card's row. The column two past CouponUrl1 is the third coupon, which openCouponLink(1, 3)
// reads; coupon 2 stays empty and the third has no text.
ResultRow dealRow()
{
    ResultRow row;
    row[ResultColumn::Title] = "花王 拉拉裤 XL 38片";
    row[ResultColumn::Description] = "领券满300减50";
    row[ResultColumn::PriceText] = "59元";
    row[ResultColumn::PlatformText] = "京东";
    row[ResultColumn::DealLink] = "https://deals.test/p/1";
    row[ResultColumn::DirectLink] = "https://go.deals.test/1";
    row[ResultColumn::CouponUrl1] = "https://coupon.test/1";
    row[ResultColumn::CouponText1] = "满300减50";
    row[ResultColumn::CouponUrl1 + 2] = "https://coupon.test/3";
    return row;
}

class DealLinkActionsTest : public testing::Test {
protected:
    // The browser maps the direct link and both coupon links to shop pages. The generation is read
    // before appendRow so the row belongs to the current search.
    void SetUp() override
    {
        ASSERT_TRUE(service.running());
        browser.targets = {{"https://go.deals.test/1", "https://item.jd.test/100.html"},
                           {"https://coupon.test/1", "https://shop.jd.test/c1"},
                           {"https://coupon.test/3", "https://shop.jd.test/c3"}};
        rowGeneration = table.currentGeneration();
        ASSERT_TRUE(table.appendRow(dealRow(), rowGeneration));
    }

    // Points the client at the fake service and gives 什么值得买 the stem smzdm.test and the shop stem
    // jd.test, which the last product-list test relies on.
    settings::Settings settings() const
    {
        return settings::Settings::parse("[Settings]\nServiceHost=" + service.baseUrl()
                                         + "\nSiteDomainStems=什么值得买=smzdm.test\nShopDomainStems=jd.test\n");
    }

    std::vector<std::string> conversionQueries() const { return service.conversionQueries(); }

    test::ServiceFake service;

    MapBrowser browser;
    search::ResultTable table;
    search::ResultTable::Generation rowGeneration = 0;
    controls::HeadlessControlState controls;
    std::ostringstream printed;
    // The headless dispatcher records opened addresses, clipboard text and message boxes instead
    // of showing them.
    controls::HeadlessUiDispatcher ui{printed, {}};
    // Members start in declaration order, so service must come before these lines: settings()
    // reads service.baseUrl(), and resolver needs browser already built.
    client::ServiceClient client{settings()};
    DirectLinkResolver resolver{settings(), &browser};
    DealLinkActions actions{controls, ui, table, resolver, client};
};

TEST_F(DealLinkActionsTest, CouponLinkOpensTheConvertedLinkOrElseItself)
{
    service.setConversionReply("<url>https://u.test/c1</url><tkl>P</tkl>");
    // Coupon 1 resolves through the browser to the shop page, so url is that page and url2 the
    // coupon, both encoded with urlEncode(..., true, true).
    actions.openCouponLink(1, 1);
    // The shop page behind the coupon and the coupon itself, and 京东's code.
    ASSERT_EQ(conversionQueries().size(), 1u);
    EXPECT_EQ(conversionQueries()[0], "url=" + util::urlEncode("https://shop.jd.test/c1", true, true)
                                          + "&url2=" + util::urlEncode("https://coupon.test/1", true, true) + "&pt=2");
    EXPECT_FALSE(controls.isVisible(LoadingPicture));

    service.setConversionReply("nothing to convert");
    // The reply holds no url, so coupon 3 opens its own link rather than the shop page it resolves
    // to; three requests are the two conversions plus one discovery.
    actions.openCouponLink(1, 3);
    EXPECT_EQ(ui.openedAddresses(), (std::vector<std::string>{"https://u.test/c1", "https://coupon.test/3"}));
    // One discovery for the first conversion only.
    EXPECT_EQ(service.requestCount(), 3u);
}

TEST_F(DealLinkActionsTest, DirectLinkWithOnlyAPasswordOpensTheDealsOwnLink)
{
    service.setConversionReply("<tkl>P</tkl>");
    // A reply with only a password gives no address, so the deal's own direct link opens, not the
    // item page it resolved to.
    actions.openDirectLink(1);
    EXPECT_EQ(ui.openedAddresses(), std::vector<std::string>{"https://go.deals.test/1"});
    ASSERT_EQ(conversionQueries().size(), 1u);
    EXPECT_EQ(conversionQueries()[0], "url=" + util::urlEncode("https://item.jd.test/100.html", true, true) + "&url2="
                                          + util::urlEncode("https://go.deals.test/1", true, true) + "&pt=2");
    EXPECT_FALSE(controls.isVisible(LoadingPicture));

    service.setConversionReply("<url>https://u.test/d</url>");
    actions.openDirectLink(1);
    EXPECT_EQ(ui.openedAddresses().back(), "https://u.test/d");
}

TEST_F(DealLinkActionsTest, ShareTextHoldsTheConvertedLinksLineByLine)
{
    struct Case {
        const char* reply;
        bool description;
        std::string expected;
    };
    const std::string head = "花王 拉拉裤 XL 38片\r\n领券满300减50\r\n59元\r\n";
    // Each case is a reply and whether the row keeps its description. Lines end in CRLF with none
    // after the last; a coupon line is its text, a space and its link, so coupon 3 without text
    // starts with a space. With a url every link becomes it and 口令 is added; with only a password
    // the 商品链接 line shows it; with no reply the direct link stays.
    const Case cases[] = {
        {"<url>https://u.test/x</url><tkl>P</tkl>", true,
         head + "满300减50 https://u.test/x\r\n https://u.test/x\r\n商品链接：https://u.test/x\r\n口令：P"},
        {"<tkl>P</tkl>", true, head + "满300减50 https://coupon.test/1\r\n https://coupon.test/3\r\n商品链接：P"},
        {"", true,
         head + "满300减50 https://coupon.test/1\r\n https://coupon.test/3\r\n商品链接：https://go.deals.test/1"},
        {"", false,
         "花王 拉拉裤 XL 38片\r\n59元\r\n满300减50 https://coupon.test/1\r\n https://coupon.test/3\r\n"
         "商品链接：https://go.deals.test/1"},
    };
    for (const Case& c : cases) {
        ResultRow row = dealRow();
        if (!c.description)
            row[ResultColumn::Description].clear();
        // clear() gives the new generation, which appendRow needs, or the row is refused; every
        // case thus copies row 1 afresh.
        rowGeneration = table.clear();
        ASSERT_TRUE(table.appendRow(row, rowGeneration));
        service.setConversionReply(c.reply);
        actions.copyDealText(1);
        EXPECT_EQ(ui.clipboardText(), c.expected) << c.reply;
    }
    const auto boxes = ui.messageBoxes();
    // Each copy shows one success box, so four cases give four.
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes.back().text, "已经复制到剪辑版");
    EXPECT_EQ(boxes.back().title, "复制成功");
    EXPECT_FALSE(controls.isVisible(LoadingPicture));
}

TEST_F(DealLinkActionsTest, OnlyWebAddressesAreOpened)
{
    actions.openDealPage(1);
    EXPECT_EQ(ui.openedAddresses(), std::vector<std::string>{"https://deals.test/p/1"});

    // Neither openDealPage nor the bt command opens any of these, so only the first https link is
    // counted.
    for (const char* hostile : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "/usr/bin/xterm"}) {
        ResultRow row = dealRow();
        row[ResultColumn::DealLink] = hostile;
        rowGeneration = table.clear();
        ASSERT_TRUE(table.appendRow(row, rowGeneration));
        actions.openDealPage(1);
        actions.handleProductListCommand(std::string("cmd:bt=") + hostile);
    }
    EXPECT_EQ(ui.openedAddresses().size(), 1u);
    // No card, no action.
    actions.openDealPage(2);
    actions.openCouponLink(0, 1);
    EXPECT_EQ(ui.openedAddresses().size(), 1u);
}

TEST_F(DealLinkActionsTest, ProductListCommands)
{
    int cancels = 0;
    actions.setCancelLinkResolution([&] { ++cancels; });
    // bt and lj1 open the text after the first "=" as it is, so "a=b" survives; an unknown command
    // opens nothing.
    actions.handleProductListCommand("cmd:bt=https://x.test/a=b");
    actions.handleProductListCommand("cmd:lj1=https://y.test/");
    actions.handleProductListCommand("cmd:other=https://z.test/");
    // Any zdl argument that is not the number of an existing row is ignored before any conversion
    // is asked.
    for (const char* noRow : {"cmd:zdl=0", "cmd:zdl=2", "cmd:zdl=-1", "cmd:zdl=1x", "cmd:zdl=", "cmd:zdl"})
        actions.handleProductListCommand(noRow);
    EXPECT_EQ(ui.openedAddresses(), (std::vector<std::string>{"https://x.test/a=b", "https://y.test/"}));
    EXPECT_TRUE(conversionQueries().empty());

    // Row 1 by its number; both links encoded character by character.
    service.setConversionReply("<url>https://u.test/z</url>");
    actions.handleProductListCommand("cmd:zdl=1");
    EXPECT_EQ(ui.openedAddresses().back(), "https://u.test/z");
    ASSERT_EQ(conversionQueries().size(), 1u);
    // The command path encodes with urlEncode(..., false, true), unlike the card's links, which
    // use true, true.
    EXPECT_EQ(conversionQueries()[0], "url=" + util::urlEncode("https://item.jd.test/100.html", false, true) + "&url2="
                                          + util::urlEncode("https://go.deals.test/1", false, true) + "&pt=2");
    EXPECT_EQ(cancels, 0);

    // A 什么值得买 link first cancels a hidden-browser wait under way.
    ResultRow row = dealRow();
    // This direct link carries the 什么值得买 stem, so the action calls the cancel callback once before
    // resolving it; the jd link above left it at zero.
    row[ResultColumn::DirectLink] = "https://go.smzdm.test/abc";
    rowGeneration = table.clear();
    ASSERT_TRUE(table.appendRow(row, rowGeneration));
    actions.handleProductListCommand("cmd:zdl=1");
    EXPECT_EQ(cancels, 1);
}

TEST_F(DealLinkActionsTest, AnActionWhoseRowWasReplacedWhileItWaitedIsDropped)
{
    service.setConversionReply("<url>https://u.test/old</url>");
    // A new search starts while the link is being resolved.
    bool started = false;
    // std::exchange returns the old false only once, so the table is cleared on the first
    // resolution alone, giving a new generation while the action waits.
    browser.during = [&] {
        if (!std::exchange(started, true))
            table.clear();
    };
    // The finished action finds its row's generation gone, opens nothing and leaves the loading
    // picture visible for the new search.
    actions.openCouponLink(1, 1);
    EXPECT_TRUE(ui.openedAddresses().empty());
    // The loading picture belongs to the new search now.
    EXPECT_TRUE(controls.isVisible(LoadingPicture));
}

} // namespace
} // namespace tessaro::links::deal_link_actions_test
