// The conversion query, the service's reply, and one conversion end to end.
#include "client/LinkConversion.h"

#include "settings/Settings.h"
#include "client/ServiceClient.h"

#include "support/ServiceFake.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tessaro::client::link_conversion_test {
namespace {

struct PlatformCase {
    const char* name;
    std::string platformText;
    std::string code;
};

void PrintTo(const PlatformCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShopPlatformCode : public testing::TestWithParam<PlatformCase> {};

// Each case feeds one platform text to shopPlatformCode and expects its code string. The
// JdBeforeTaobao case shows the rows are tried in a fixed order and not by position in the text:
// that text has the Taobao word first, yet the Jd code "2" wins. Empty or unmatched text falls
// through to "3".
TEST_P(ShopPlatformCode, FirstMatchingRowWins)
{
    EXPECT_EQ(shopPlatformCode(GetParam().platformText), GetParam().code);
}

// The name generator turns each case's name field into the test name, so every name must be unique
// and usable as a gtest identifier.
INSTANTIATE_TEST_SUITE_P(
    Platforms, ShopPlatformCode,
    testing::Values(PlatformCase{"Jd", "京东", "2"}, PlatformCase{"TmallMarket", "天猫超市", "1"},
                    PlatformCase{"Taobao", "淘宝", "1"}, PlatformCase{"Pinduoduo", "拼多多", "3"},
                    PlatformCase{"Empty", "", "3"}, PlatformCase{"JdBeforeTaobao", "淘宝京东", "2"},
                    PlatformCase{"Other", "其它", "3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConversionQuery, KeepsUnreservedCharactersForTheCardActions)
{
    // The default encoding keeps unreserved characters such as '.' and '_' and percent-encodes
    // ':', '/', '?' and '='. A space becomes '+', so "a=b c" turns into "a%3Db+c".
    EXPECT_EQ(conversionQuery("https://item.jd.com/1.html?a=b c", "https://go.site/x_y", "京东"),
              "url=https%3A%2F%2Fitem.jd.com%2F1.html%3Fa%3Db+c&url2=https%3A%2F%2Fgo.site%2Fx_y&pt=2");
    // A non-ASCII character is sent as its UTF-8 bytes, here three escapes for one character. An
    // empty second link still gives "url2=" with no value after it.
    EXPECT_EQ(conversionQuery("中", "", "淘宝"), "url=%E4%B8%AD&url2=&pt=1");
}

TEST(ConversionQuery, EncodesEveryCharacterForTheProductListPage)
{
    // EncodeEverything escapes each byte, letters and digits too: "a.b" becomes %61%2E%62. Empty
    // platform text gives pt=3, the same as the Empty platform case.
    EXPECT_EQ(conversionQuery("a.b", "Z-9", "", LinkEncoding::EncodeEverything), "url=%61%2E%62&url2=%5A%2D%39&pt=3");
}

struct ReplyCase {
    const char* name;
    std::string reply;
    ConvertedLink expected;
};

void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConversionReply : public testing::TestWithParam<ReplyCase> {};

TEST_P(ConversionReply, CutsLinkAndPassword)
{
    // readConversionReply takes the text between the url tags and between the tkl tags. Any text
    // around them ("ok", "error 17") is ignored, and a missing tag leaves that field empty.
    EXPECT_EQ(readConversionReply(GetParam().reply), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ConversionReply,
    testing::Values(ReplyCase{"Both", "ok<url>U</url><tkl>P</tkl>", {"U", "P"}},
                    ReplyCase{"LinkOnly", "<url>U</url>", {"U", ""}},
                    ReplyCase{"PasswordOnly", "<tkl>P</tkl>", {"", "P"}}, ReplyCase{"Neither", "error 17", {"", ""}},
                    ReplyCase{"Empty", "", {"", ""}},
                    ReplyCase{"Chinese",
                              "<url>https://s.cn/券</url><tkl>￥复制口令￥</tkl>",
                              {"https://s.cn/券", "￥复制口令￥"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertDealLink, SendsBothLinksAndReadsTheReply)
{
    test::ServiceFake service{{.conversion = "/c"}};
    ASSERT_TRUE(service.running());
    service.setConversionReply("<url>https://u.example/1</url><tkl>口令</tkl>");
    client::ServiceClient client(settings::Settings::parse("[Settings]\nServiceHost=" + service.baseUrl() + "\n"));

    // The second argument ends up as url2 and the third as url, as the request target below shows.
    const ConvertedLink converted =
        convertDealLink(client, "https://www.site.example/go/7", "https://item.jd.com/7.html", "京东");

    EXPECT_EQ(converted, (ConvertedLink{"https://u.example/1", "口令"}));
    // The query is sent as a GET target appended after "?" to the conversion path the fake was
    // given.
    EXPECT_EQ(service.lastRequest().target,
              "/c?url=https%3A%2F%2Fitem.jd.com%2F7.html&url2=https%3A%2F%2Fwww.site.example%2Fgo%2F7&pt=2");
}

TEST(ConvertDealLink, UnreachableServiceGivesNothing)
{
    client::ServiceClient client(
        settings::Settings::parse("[Settings]\nServiceHost=http://127.0.0.1:1\nBackupHost=http://127.0.0.1:1\n"));
    // Both hosts refuse connections, so the call returns a default ConvertedLink with both fields
    // empty and does not throw.
    EXPECT_EQ(convertDealLink(client, "L", "R", ""), ConvertedLink{});
}

} // namespace
} // namespace tessaro::client::link_conversion_test
