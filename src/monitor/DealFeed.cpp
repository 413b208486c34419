#include "monitor/DealFeed.h"

#include "util/json/JsonDoc.h"
#include "util/text/TextCutting.h"
#include "util/text/UrlCoding.h"

namespace tessaro::monitor {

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

std::optional<DealFeed> DealFeed::fromReply(std::string_view reply)
{
    const std::string part = util::textBetween(reply, "<json>", "</json>");
    auto members = std::make_unique<Members>();
    if (part.empty() || !members->json.parse(part) || members->json.typeCode("") != util::JsonType::Object)
        return std::nullopt;
    return DealFeed(std::move(members));
}

DealFeed::DealFeed(std::unique_ptr<Members> members)
    : members_(std::move(members)), count_(members_->json.getCount("biaoti"))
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
