// One item, however a deal site links to it.
#include "client/ItemIdentity.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro::client::item_identity_test {
namespace {

// itemKey turns a link into a shop prefix plus numeric id when the host and path match a known
// item page. Host case, a port, other query parameters and a fragment are ignored. A link that
// fails any check comes back unchanged.
TEST(ItemIdentityTest, NamesTheShopsOwnItemElseTheLink)
{
    struct Case {
        const char* link;
        const char* item;
    };
    // Each link that stays whole breaks one rule: a non-numeric or suffixed id, .htm instead of
    // .html, a bare domain, a missing id parameter, a search page, a lookalike host, an item link
    // inside another query, userinfo, another page name, a 21-digit id, no scheme, or empty input.
    const Case cases[] = {
        {"https://item.jd.com/100012043978.html", "jd:100012043978"},
        {"http://ITEM.JD.COM:80/100012043978.html?cu=true#comment", "jd:100012043978"},
        {"https://item.m.jd.com/product/100012043978.html?sid=x", "jd:100012043978"},
        {"https://item.taobao.com/item.htm?spm=a1z10&id=6543210&ns=1", "tb:6543210"},
        {"https://detail.tmall.com/item.htm?id=6543210", "tb:6543210"},
        {"https://detail.m.tmall.com/item.htm?id=6543210", "tb:6543210"},
        {"https://h5.m.taobao.com/awp/core/detail.htm?id=6543210", "tb:6543210"},
        {"https://chaoshi.detail.tmall.com/item.htm?id=6543210&skuId=7", "tb:6543210"},
        {"https://mobile.yangkeduo.com/goods.html?goods_id=987654&page_from=23", "pdd:987654"},
        {"https://yangkeduo.com/goods.html?goods_id=987654", "pdd:987654"},
        // Links that name no item of theirs stay whole.
        {"https://item.jd.com/abc.html", "https://item.jd.com/abc.html"},
        {"https://item.jd.com/123.htm", "https://item.jd.com/123.htm"},
        {"https://jd.com/123.html", "https://jd.com/123.html"},
        {"https://item.taobao.com/item.htm?xid=5", "https://item.taobao.com/item.htm?xid=5"},
        {"https://item.taobao.com/item.htm?id=5x", "https://item.taobao.com/item.htm?id=5x"},
        {"https://s.taobao.com/search?id=5", "https://s.taobao.com/search?id=5"},
        {"https://nottaobao.com/item.htm?id=5", "https://nottaobao.com/item.htm?id=5"},
        {"https://evil.example/?u=https://item.jd.com/1.html", "https://evil.example/?u=https://item.jd.com/1.html"},
        {"https://user@item.jd.com/1.html", "https://user@item.jd.com/1.html"},
        {"https://yangkeduo.com/goods2.html?goods_id=1", "https://yangkeduo.com/goods2.html?goods_id=1"},
        {"https://item.jd.com/123456789012345678901.html", "https://item.jd.com/123456789012345678901.html"},
        {"https://go.example/deal/1", "https://go.example/deal/1"},
        {"item.jd.com/1.html", "item.jd.com/1.html"},
        {"", ""},
    };
    // The link is streamed into the failure message, so each failing case names itself.
    for (const Case& c : cases)
        EXPECT_EQ(itemKey(c.link), c.item) << c.link;
}

} // namespace
} // namespace tessaro::client::item_identity_test
