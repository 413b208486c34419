#include "monitor/DealFeed.h"

#include "util/json/JsonDoc.h"
#include "util/json/JsonNesting.h"
#include "util/text/UrlCoding.h"

#include <nlohmann/json.hpp>

namespace tessaro::monitor {

namespace {

using Json = nlohmann::json;

constexpr std::string_view PartStart = "<json>";
constexpr std::string_view PartEnd = "</json>";
// The member whose element count is the number of deals.
constexpr std::string_view CountedMember = "biaoti";

// The text between the first "<json>" and the next "</json>", as a view into
// the reply: a feed of tens of megabytes is not copied for it.
std::string_view jsonPart(std::string_view reply)
{
    const std::size_t start = reply.find(PartStart);
    if (start == std::string_view::npos)
        return {};
    const std::size_t begin = start + PartStart.size();
    const std::size_t end = reply.find(PartEnd, begin);
    if (end == std::string_view::npos)
        return {};
    return reply.substr(begin, end - begin);
}

// Parses the feed object keeping, of each member that is an array, its first
// `kept` elements; members of any other kind hold no deals and are dropped.
// A null value when the part is no JSON object.
class FeedParse {
public:
    explicit FeedParse(std::size_t kept) : kept_(kept) {}

    Json parse(std::string_view part)
    {
        // As JsonDoc::parse refuses them: a zero byte ends the parser's input
        // early, and a deep nesting would exhaust the stack later on.
        if (part.find('\0') != std::string_view::npos || util::jsonNestingDepth(part) > util::MaxJsonNesting)
            return nullptr;
        Json root = Json::parse(
            part.begin(), part.end(),
            [this](int depth, Json::parse_event_t event, Json& parsed) { return keep(depth, event, parsed); },
            /*allow_exceptions=*/false);
        if (!root.is_object())
            return nullptr;
        // A dropped member leaves a discarded value under its name.
        for (auto member = root.begin(); member != root.end();) {
            if (member->is_discarded())
                member = root.erase(member);
            else
                ++member;
        }
        return root;
    }

    std::size_t count() const { return count_; }

private:
    // Depth 0 is the feed object, 1 its members, 2 the elements of a member.
    bool keep(int depth, Json::parse_event_t event, const Json& parsed)
    {
        using Event = Json::parse_event_t;
        if (depth == 0)
            return event != Event::array_start; // a feed is an object; an array is dropped unread
        if (depth == 1) {
            switch (event) {
            case Event::key:
                memberName_ = parsed.get<std::string>();
                return true;
            case Event::array_start:
                inArray_ = true;
                elements_ = 0;
                return true;
            case Event::array_end:
                inArray_ = false;
                if (memberName_ == CountedMember)
                    count_ = elements_;
                return true;
            case Event::object_start:
            case Event::value:
                // A later member of the same name replaces an earlier one.
                inArray_ = false;
                if (memberName_ == CountedMember)
                    count_ = 0;
                return false;
            case Event::object_end:
                return true;
            }
            return true;
        }
        // An element of a member's array starts with its first event at
        // depth 2; what lies deeper belongs to the element.
        if (depth == 2 && inArray_
            && (event == Event::value || event == Event::array_start || event == Event::object_start))
            return elements_++ < kept_;
        return true;
    }

    std::size_t kept_;
    std::string memberName_;
    bool inArray_ = false;
    std::size_t elements_ = 0;
    std::size_t count_ = 0;
};

} // namespace

struct DealFeed::Members {
    util::JsonDoc json;

    // The text of element i of a member: "member[i]".
    std::string text(std::string_view member, std::size_t i) const
    {
        std::string path;
        path.reserve(member.size() + 24);
        path.append(member).append("[").append(std::to_string(i)).append("]");
        return json.getText(path);
    }
};

std::optional<DealFeed> DealFeed::fromReply(std::string_view reply, Fault* fault, std::size_t keptDeals)
{
    const auto fail = [fault](Fault why) {
        if (fault)
            *fault = why;
        return std::nullopt;
    };
    const std::string_view part = jsonPart(reply);
    if (part.empty())
        return fail(Fault::NoJsonPart);
    FeedParse feedParse(keptDeals);
    std::string keptJson;
    try {
        const Json kept = feedParse.parse(part);
        if (!kept.is_object())
            return fail(Fault::NotJsonObject);
        keptJson = kept.dump(-1, ' ', false, Json::error_handler_t::replace);
    } catch (...) {
        // As JsonDoc treats a parse that throws (out of memory): no feed.
        return fail(Fault::NotJsonObject);
    }
    // The kept deals are few: read through JsonDoc, as every other reply is,
    // so a member's text is what the rest of the program would read there.
    auto members = std::make_unique<Members>();
    if (!members->json.parse(keptJson))
        return fail(Fault::NotJsonObject);
    return DealFeed(std::move(members), feedParse.count());
}

DealFeed::DealFeed(std::unique_ptr<Members> members, std::size_t count) : members_(std::move(members)), count_(count)
{
}

DealFeed::DealFeed(DealFeed&&) noexcept = default;
DealFeed& DealFeed::operator=(DealFeed&&) noexcept = default;
DealFeed::~DealFeed() = default;

std::string DealFeed::dealLink(std::size_t i) const
{
    return members_->text("yuanlianjie", i);
}

FeedDeal DealFeed::deal(std::size_t i) const
{
    const Members& m = *members_;
    FeedDeal deal;
    deal.title = util::urlDecode(m.text("biaoti", i));
    deal.dealLink = m.text("yuanlianjie", i);
    deal.priceText = m.text("jiage", i);
    deal.shopText = m.text("dspt", i);
    deal.siteText = m.text("xspt", i);
    deal.directLink = m.text("zhidalianjie", i);
    static constexpr std::string_view couponMembers[] = {"lj1", "lj2", "lj3", "lj4"};
    for (std::size_t n = 0; n < deal.coupons.size(); ++n)
        deal.coupons[n] = m.text(couponMembers[n], i);
    deal.description = util::urlDecode(m.text("neirong", i));
    deal.updateText = m.text("gxshijian", i);
    deal.pictureUrl = m.text("tupian", i);
    deal.historicLow = m.text("shidi", i) == "1";
    return deal;
}

} // namespace tessaro::monitor
