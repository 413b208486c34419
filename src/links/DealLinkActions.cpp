/*
 * Carries out card link actions. Each action reads its row together with the table's generation,
 * runs its network work (resolving, converting, building share text) through
 * runWhileHandlingEvents, and then drops the result if a new search changed the generation in the
 * meantime. Resolving goes through DirectLinkResolver and conversion through convertDealLink with
 * the row's platform text. Every address passes isWebAddress before it is opened.
 */
#include "links/DealLinkActions.h"

#include "controls/ControlState.h"
#include "controls/MainWindowControls.h"
#include "controls/UiDispatcher.h"
#include "links/DirectLinkResolver.h"
#include "util/text/AsciiText.h"
#include "util/text/TextCutting.h"

#include <charconv>

namespace tessaro::links {

namespace {

using search::ResultColumn;

// The site name under which the settings hold 什么值得买's domain stem; its links take the script rule,
// and a page command may cancel the hidden browser for them.
constexpr std::string_view SmzdmSite = "什么值得买";
constexpr std::string_view LineBreak = "\r\n";

// A row number read from a page's command: the whole text after the last
// "=" as a decimal integer; nothing for any other text.
std::optional<int> commandRowNumber(std::string_view address)
{
    // From_chars must consume every character after the last '=': "cmd:zdl=12" gives 12, while
    // "cmd:zdl=12a" and "cmd:zdl=" give nothing.
    const std::size_t equals = address.rfind('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    const std::string_view digits = address.substr(equals + 1);
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return number;
}

} // namespace

bool isWebAddress(std::string_view address)
{
    return util::startsWithNoCase(address, "http://") || util::startsWithNoCase(address, "https://");
}

DealLinkActions::DealLinkActions(controls::ControlState& controls, controls::UiDispatcher& ui,
                                 const search::ResultTable& table, const DirectLinkResolver& resolver,
                                 client::ServiceClient& service)
    : controls_(controls), ui_(ui), table_(table), resolver_(resolver), service_(service)
{
}

void DealLinkActions::setCancelLinkResolution(std::function<void()> cancel)
{
    cancelLinkResolution_ = std::move(cancel);
}

void DealLinkActions::openCouponLink(int card, int n)
{
    // N picks column CouponUrl1 + n − 1, so n=2 reads CouponUrl2; there are only four coupon
    // columns.
    if (n < 1 || n > 4)
        return;
    const std::optional<Deal> deal = dealOfRow(card - 1);
    if (!deal)
        return;
    const std::string& source = deal->row[ResultColumn::CouponUrl1 + n - 1];
    showLoading(true);
    client::ConvertedLink converted;
    // The UI keeps handling events during this call, so other actions and a new search can run
    // before it returns.
    ui_.runWhileHandlingEvents([&] { converted = convert(deal->row, source, resolver_.resolveDirectLink(source)); });
    // A new search owns the window (and the loading picture) now.
    if (replaced(*deal))
        return;
    showLoading(false);
    // With no converted link, the coupon's own address is opened.
    open(converted.link.empty() ? source : converted.link);
}

void DealLinkActions::openDirectLink(int card)
{
    // The loading picture goes up before the row is read, so a missing row has to take it down
    // again.
    showLoading(true);
    const std::optional<Deal> deal = dealOfRow(card - 1);
    if (!deal) {
        showLoading(false);
        return;
    }
    const std::string& source = deal->row[ResultColumn::DirectLink];
    client::ConvertedLink converted;
    // ResolvedDirectLink prefers the row's kept TrueDirectLink, so a deal resolved earlier skips
    // the network for this step.
    ui_.runWhileHandlingEvents([&] { converted = convert(deal->row, source, resolvedDirectLink(deal->row)); });
    if (replaced(*deal))
        return;
    open(converted.link.empty() ? source : converted.link);
    showLoading(false);
}

void DealLinkActions::openDealPage(int card)
{
    // No network work and no loading picture: the deal link is opened as the row holds it, and
    // only if it is a web address.
    if (const std::optional<Deal> deal = dealOfRow(card - 1))
        open(deal->row[ResultColumn::DealLink]);
}

void DealLinkActions::copyDealText(int card)
{
    showLoading(true);
    const std::optional<Deal> deal = dealOfRow(card - 1);
    if (!deal) {
        showLoading(false);
        return;
    }
    std::string text;
    // The share text converts every non-empty coupon, and possibly the direct link as well, so
    // this may take several round trips.
    ui_.runWhileHandlingEvents([&] { text = shareText(deal->row); });
    if (replaced(*deal))
        return;
    showLoading(false);
    ui_.setClipboardText(text);
    ui_.messageBox("已经复制到剪辑版", "复制成功", controls::MessageBoxButtons::Ok);
}

void DealLinkActions::handleProductListCommand(const std::string& address)
{
    // The first seven characters choose the command; shorter addresses compare as they are and
    // match none.
    const std::string_view command = std::string_view(address).substr(0, 7);
    if (command == "cmd:bt=" || command == "cmd:lj1") {
        const std::size_t equals = address.find('=');
        if (equals != std::string::npos)
            open(address.substr(equals + 1));
        return;
    }
    if (command != "cmd:zdl")
        return;
    // The row number comes from a page: one that names no row does nothing.
    const std::optional<int> number = commandRowNumber(address);
    if (!number)
        return;
    const std::optional<Deal> deal = dealOfRow(*number - 1);
    if (!deal)
        return;
    const std::string& source = deal->row[ResultColumn::DirectLink];
    std::string resolved = deal->row[ResultColumn::TrueDirectLink];
    // The cancel runs before the wait, and only when the row keeps no shop address, the direct
    // link holds the 什么值得买 stem, and a cancel function was set.
    if (resolved.empty() && resolver_.holdsSiteStem(source, SmzdmSite) && cancelLinkResolution_)
        cancelLinkResolution_();
    client::ConvertedLink converted;
    ui_.runWhileHandlingEvents([&] {
        if (resolved.empty())
            resolved = resolver_.resolveDirectLink(source);
        // This command converts with EncodeEverything, where the card actions use the default
        // KeepUnreserved.
        converted = convert(deal->row, source, resolved, client::LinkEncoding::EncodeEverything);
    });
    if (replaced(*deal))
        return;
    open(converted.link.empty() ? source : converted.link);
}

std::optional<DealLinkActions::Deal> DealLinkActions::dealOfRow(int row) const
{
    // The generation first: a search that starts in between makes the row
    // read below look replaced, never the other way round.
    const search::ResultTable::Generation generation = table_.currentGeneration();
    std::optional<search::ResultRow> cells = table_.row(row);
    if (!cells)
        return std::nullopt;
    return Deal{std::move(*cells), generation};
}

// Any search that started after dealOfRow changes the generation, which makes this action's row
// and results stale.
bool DealLinkActions::replaced(const Deal& deal) const
{
    return table_.currentGeneration() != deal.generation;
}

// For an empty TrueDirectLink, a 什么值得买 link always takes the script rule here, even without the
// '_' that resolveDirectLink requires for it.
std::string DealLinkActions::resolvedDirectLink(const search::ResultRow& row) const
{
    const std::string& kept = row[ResultColumn::TrueDirectLink];
    if (!kept.empty())
        return kept;
    const std::string& source = row[ResultColumn::DirectLink];
    if (resolver_.holdsSiteStem(source, SmzdmSite))
        return resolver_.resolveScriptLink(source);
    return resolver_.resolveDirectLink(source);
}

client::ConvertedLink DealLinkActions::convert(const search::ResultRow& row, const std::string& source,
                                               const std::string& resolved, client::LinkEncoding encoding) const
{
    return client::convertDealLink(service_, source, resolved, row[ResultColumn::PlatformText], encoding);
}

std::string DealLinkActions::shareText(const search::ResultRow& row) const
{
    std::string text = row[ResultColumn::Title];
    if (!row[ResultColumn::Description].empty())
        text.append(LineBreak).append(row[ResultColumn::Description]);
    text.append(LineBreak).append(row[ResultColumn::PriceText]);

    // Each non-empty coupon adds a line "text address", using the coupon's own address when
    // conversion gave none.
    for (int i = 0; i < 4; ++i) {
        const std::string& coupon = row[ResultColumn::CouponUrl1 + i];
        if (coupon.empty())
            continue;
        const client::ConvertedLink converted = convert(row, coupon, resolver_.resolveDirectLink(coupon));
        text.append(LineBreak)
            .append(row[ResultColumn::CouponText1 + i])
            .append(" ")
            .append(converted.link.empty() ? coupon : converted.link);
    }

    // A kept converted link is used as it stands; only without one is the direct link converted
    // now.
    std::string dealLink = row[ResultColumn::ConvertedLink];
    if (dealLink.empty()) {
        const client::ConvertedLink converted = convert(row, row[ResultColumn::DirectLink], resolvedDirectLink(row));
        if (!converted.link.empty()) {
            dealLink = converted.link;
            // A password follows the converted link on its own line after 口令：.
            if (!converted.password.empty())
                dealLink.append("\r\n口令：").append(converted.password);
        } else {
            // A password alone stands in for an unconverted deal link.
            dealLink = converted.password.empty() ? row[ResultColumn::DirectLink] : converted.password;
        }
    }
    text.append("\r\n商品链接：").append(dealLink);
    return text;
}

void DealLinkActions::open(const std::string& address)
{
    // Addresses come from deal sites, pages and the service: only web
    // addresses go to the browser, never a file, a program or a scheme
    // handler.
    if (isWebAddress(address))
        ui_.openAddress(address);
}

void DealLinkActions::showLoading(bool shown)
{
    controls_.setVisible(controls::LoadingPicture, shown);
}

} // namespace tessaro::links
