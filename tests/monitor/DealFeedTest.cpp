// Reading the deal feed out of a service reply: which replies hold a feed,
// and that keeping only the first deals changes no text a pass reads.
#include "monitor/DealFeed.h"

#include "util/json/JsonDoc.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro::monitor::deal_feed_test {
namespace {

using namespace std::string_literals;

// Appends text to itself times times, so a count of zero or less gives an empty string. It builds
// the 600-element array of the BrokenPastTheKeptDeals case.
std::string repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// One row of the fault table: the suffix of the test's name, the whole reply given to fromReply,
// and the Fault that fromReply must report through its out-parameter.
struct FaultCase {
    const char* name;
    std::string reply;
    DealFeed::Fault fault;
};

class DealFeedFaultTest : public testing::TestWithParam<FaultCase> {};

// Each reply must yield no feed. With 500 deals kept, as a monitoring pass keeps, the TooDeep and
// BrokenPastTheKeptDeals rows show that a fault lying past the kept deals is still found.
TEST_P(DealFeedFaultTest, SaysWhyAReplyHoldsNoFeed)
{
    const FaultCase& c = GetParam();
    DealFeed::Fault fault{};
    EXPECT_FALSE(DealFeed::fromReply(c.reply, &fault, 500));
    EXPECT_EQ(fault, c.fault);
}

// NoMarkers lacks both markers, NoEndMarker lacks the closing one, and EmptyPart has nothing
// between them: all three give NoJsonPart. Each other row has a part that is no JSON object: an
// unclosed array, a top-level array, a top-level string, trailing text, a zero byte (the s suffix
// keeps it and the bytes after it), 600 nested arrays, and a bad close after 600 elements. The
// lambda turns each row's name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Replies, DealFeedFaultTest,
    testing::Values(
        FaultCase{"NoMarkers", "<html>busy</html>", DealFeed::Fault::NoJsonPart},
        FaultCase{"NoEndMarker", "<json>{\"biaoti\":[\"a\"]}", DealFeed::Fault::NoJsonPart},
        FaultCase{"EmptyPart", "<json></json>{}", DealFeed::Fault::NoJsonPart},
        FaultCase{"Broken", "<json>{\"biaoti\":[\"a\"</json>", DealFeed::Fault::NotJsonObject},
        FaultCase{"Array", "<json>[{\"biaoti\":[\"a\"]}]</json>", DealFeed::Fault::NotJsonObject},
        FaultCase{"Text", "<json>\"biaoti\"</json>", DealFeed::Fault::NotJsonObject},
        FaultCase{"TrailingGarbage", "<json>{} x</json>", DealFeed::Fault::NotJsonObject},
        FaultCase{"ZeroByte", "<json>{}\0x</json>"s, DealFeed::Fault::NotJsonObject},
        FaultCase{"TooDeep", "<json>{\"biaoti\":[" + std::string(600, '[') + std::string(600, ']') + "]}</json>",
                  DealFeed::Fault::NotJsonObject},
        // A fault past the kept deals still makes the reply no JSON.
        FaultCase{"BrokenPastTheKeptDeals", "<json>{\"biaoti\":[" + repeated("\"a\",", 600) + "}]}</json>",
                  DealFeed::Fault::NotJsonObject}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// Elements of every kind, read through the kept deals and through the whole
// document as one JsonDoc: the texts must be the same.
TEST(DealFeedTest, KeptDealsReadAsTheWholeDocumentReadsThem)
{
    // Fourteen elements, one of each kind: a non-ASCII string, a fraction, negative zero, an
    // integer, the largest unsigned 64-bit value, a huge double, true, false, null, nested arrays,
    // an object, an empty string, an empty array and a percent-encoded string.
    const std::string values = R"(["¥12.5",12.5,-0.0,100,18446744073709551615,1e300,true,false,null,)"
                               R"([1,[2,null],"x"],{"a":[1]},"",[],"%E4%BD%A0"])";
    // Fourteen links, one per element of values.
    const std::string links = R"(["L0","L1","L2","L3","L4","L5","L6","L7","L8","L9","L10","L11","L12","L13"])";
    // values serves as both titles and prices. dspt is a string rather than an array, so no deal
    // gets shop text from it.
    const std::string part = "{\"biaoti\":" + values + ",\"jiage\":" + values + ",\"yuanlianjie\":" + links
                           + ",\"neirong\":[[\"n\",{\"deep\":[[[]]]}]],\"dspt\":\"not an array\"}";
    // Text stands before the first marker, and an empty second part follows. A size of 14 shows
    // the first part is the one read.
    const std::string reply = "前<json>" + part + "</json>后<json>{}</json>";

    // whole parses the same part in one piece, and its getText on paths such as "jiage[3]" gives
    // the text each kept deal must equal.
    util::JsonDoc whole;
    ASSERT_TRUE(whole.parse(part));
    // 0 keeps no deal, 1 and 5 keep a prefix, 14 keeps exactly all, and AllDeals sets no limit. In
    // every case size() must still be 14.
    for (const std::size_t kept :
         {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{14}, DealFeed::AllDeals}) {
        SCOPED_TRACE(kept);
        const std::optional<DealFeed> feed = DealFeed::fromReply(reply, nullptr, kept);
        ASSERT_TRUE(feed);
        EXPECT_EQ(feed->size(), 14u);
        // Indexes 14 and 15 lie past the arrays. Any index at or past kept, including every index
        // when kept is 0, must read as empty text.
        for (std::size_t i = 0; i < 16; ++i) {
            const std::string at = "[" + std::to_string(i) + "]";
            const FeedDeal deal = feed->deal(i);
            const bool keeps = i < kept;
            EXPECT_EQ(deal.priceText, keeps ? whole.getText("jiage" + at) : "") << i;
            EXPECT_EQ(feed->dealLink(i), keeps ? whole.getText("yuanlianjie" + at) : "") << i;
            EXPECT_EQ(deal.shopText, "") << i;
        }
    }
    // The default arguments keep every deal. Element 13 is percent-decoded. Element 0 of neirong,
    // ["n",{...}], joins with a comma and writes its object as "[object Object]". Element 9,
    // [1,[2,null],"x"], is flattened with null as empty, giving "1,2,,x".
    const std::optional<DealFeed> feed = DealFeed::fromReply(reply);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->deal(13).title, "你");
    EXPECT_EQ(feed->deal(0).description, "n,[object Object]");
    EXPECT_EQ(feed->deal(9).priceText, "1,2,,x");
}

// A later member of the same name replaces an earlier one, as in JsonDoc.
TEST(DealFeedTest, TheLastMemberOfANameCounts)
{
    // Wraps a part in markers and keeps every deal.
    const auto feed = [](const std::string& part) { return DealFeed::fromReply("<json>" + part + "</json>"); };
    // biaoti appears twice. The later one-element array wins: size is 1 and deal 0's title is "c",
    // so "a" and "b" leave no trace.
    std::optional<DealFeed> read = feed(R"({"biaoti":["a","b"],"yuanlianjie":["x"],"biaoti":["c"]})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 1u);
    EXPECT_EQ(read->deal(0).title, "c");
    EXPECT_EQ(read->dealLink(0), "x");

    // The later members are an object and a string. They still replace the earlier arrays, leaving
    // nothing to read: size 0 and empty texts. The key "0" is not taken as an index.
    read = feed(R"({"biaoti":["a","b"],"yuanlianjie":["x"],"biaoti":{"0":"c"},"yuanlianjie":"y"})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 0u);
    EXPECT_EQ(read->deal(0).title, "");
    EXPECT_EQ(read->dealLink(0), "");
}

// Many deals: the count is whole, the deals past the kept ones are not
// there to read.
TEST(DealFeedTest, CountsEveryDealAndKeepsTheFirst)
{
    // Builds 100000 deals, with the links array placed before the titles and each title an object.
    std::string part = "{\"yuanlianjie\":[";
    const std::size_t deals = 100'000;
    for (std::size_t i = 0; i < deals; ++i)
        part.append(i == 0 ? "" : ",").append("\"L").append(std::to_string(i)).append("\"");
    part += "],\"biaoti\":[";
    for (std::size_t i = 0; i < deals; ++i)
        part.append(i == 0 ? "{\"t\":[1]}" : ",{\"t\":[1]}");
    part += "]}";
    // With 500 kept, deals 0 to 499 can be read and later ones read empty, yet size() counts all
    // 100000.
    const std::optional<DealFeed> feed = DealFeed::fromReply("<json>" + part + "</json>", nullptr, 500);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->size(), deals);
    EXPECT_EQ(feed->dealLink(499), "L499");
    EXPECT_EQ(feed->deal(499).title, "[object Object]");
    EXPECT_EQ(feed->dealLink(500), "");
    EXPECT_EQ(feed->deal(500).title, "");
}

} // namespace
} // namespace tessaro::monitor::deal_feed_test
