#include "server/http/FeedEncoder.h"

#include "util/text/UrlCoding.h"

#include <algorithm>
#include <array>
#include <functional>

namespace tessaro::server {

namespace {

// A JSON string of valid UTF-8 text (the store keeps nothing else).
void appendJsonString(std::string& out, std::string_view text)
{
    static constexpr char Hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
            out += "\\u00";
            out += Hex[byte >> 4];
            out += Hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string feedTime(std::string_view updateText)
{
    std::string text(updateText);
    std::replace(text.begin(), text.end(), ' ', '+');
    return text;
}

struct Member {
    std::string_view name;
    std::function<std::string(const monitor::FeedDeal&)> value;
};

const std::array<Member, 13>& members()
{
    static const std::array<Member, 13> list{{
        {"biaoti", [](const monitor::FeedDeal& d) { return util::urlEncode(d.title, true, true); }},
        {"yuanlianjie", [](const monitor::FeedDeal& d) { return d.dealLink; }},
        {"jiage", [](const monitor::FeedDeal& d) { return d.priceText; }},
        {"dspt", [](const monitor::FeedDeal& d) { return d.shopText; }},
        {"xspt", [](const monitor::FeedDeal& d) { return d.siteText; }},
        {"zhidalianjie", [](const monitor::FeedDeal& d) { return d.directLink; }},
        {"lj1", [](const monitor::FeedDeal& d) { return d.coupons[0]; }},
        {"lj2", [](const monitor::FeedDeal& d) { return d.coupons[1]; }},
        {"lj3", [](const monitor::FeedDeal& d) { return d.coupons[2]; }},
        {"lj4", [](const monitor::FeedDeal& d) { return d.coupons[3]; }},
        {"neirong", [](const monitor::FeedDeal& d) { return util::urlEncode(d.description, true, true); }},
        {"gxshijian", [](const monitor::FeedDeal& d) { return feedTime(d.updateText); }},
        {"tupian", [](const monitor::FeedDeal& d) { return d.pictureUrl; }},
    }};
    return list;
}

} // namespace

std::string encodeDealFeed(const std::vector<StoredDeal>& deals, const std::vector<bool>& historicLows)
{
    std::string out = "<json>{";
    bool firstMember = true;
    for (const Member& member : members()) {
        if (!firstMember)
            out += ',';
        firstMember = false;
        appendJsonString(out, member.name);
        out += ":[";
        for (std::size_t i = 0; i < deals.size(); ++i) {
            if (i > 0)
                out += ',';
            appendJsonString(out, member.value(deals[i].deal));
        }
        out += ']';
    }
    out += ",\"shidi\":[";
    for (std::size_t i = 0; i < deals.size(); ++i) {
        if (i > 0)
            out += ',';
        out += i < historicLows.size() && historicLows[i] ? "\"1\"" : "\"\"";
    }
    out += "]}</json>";
    return out;
}

} // namespace tessaro::server
