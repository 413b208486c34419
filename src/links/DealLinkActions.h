#pragma once

#include "search/ResultColumn.h"
#include "search/ResultTable.h"
#include "client/LinkConversion.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessaro::controls {
class ControlState;
class UiDispatcher;
} // namespace tessaro::controls

namespace tessaro::client {
class ServiceClient;
}

namespace tessaro::links {

class DirectLinkResolver;

/// What a card's links do: a coupon or the direct link is followed to the
/// shop page, converted through the Tessaro service and opened in the
/// user's web browser; the title opens the deal page; 复制文案 puts the
/// card's share text on the clipboard; a page in 超文本浏览框商品列表 asks for
/// links by command addresses. Card k shows row k − 1 of the result table.
///
/// Every action runs on the UI thread. Its network work runs through
/// UiDispatcher::runWhileHandlingEvents, so the window stays live while it
/// waits; an action whose row was replaced by a new search in the meantime
/// is dropped. Only http and https addresses are ever opened.
class DealLinkActions {
public:
    DealLinkActions(controls::ControlState& controls, controls::UiDispatcher& ui, const search::ResultTable& table,
                    const DirectLinkResolver& resolver, client::ServiceClient& service);

    /// Runs when a product-list command is about to resolve a 什么值得买 link:
    /// it sets the hidden browser's cancel flag.
    void setCancelLinkResolution(std::function<void()> cancel);

    void openCouponLink(int card, int n);
    void openDirectLink(int card);
    void openDealPage(int card);
    void copyDealText(int card);
    void handleProductListCommand(const std::string& address);

private:
    struct Deal {
        search::ResultRow row;
        search::ResultTable::Generation generation = 0;
    };

    std::optional<Deal> dealOfRow(int row) const;
    bool replaced(const Deal& deal) const;
    /// The direct link's shop address: the kept one, else resolved afresh.
    std::string resolvedDirectLink(const search::ResultRow& row) const;
    client::ConvertedLink convert(const search::ResultRow& row, const std::string& source, const std::string& resolved,
                                  client::LinkEncoding encoding = client::LinkEncoding::KeepUnreserved) const;
    std::string shareText(const search::ResultRow& row) const;
    void open(const std::string& address);
    void showLoading(bool shown);

    controls::ControlState& controls_;
    controls::UiDispatcher& ui_;
    const search::ResultTable& table_;
    const DirectLinkResolver& resolver_;
    client::ServiceClient& service_;
    std::function<void()> cancelLinkResolution_;
};

/// Whether `address` is an http or https address: the only kind an action
/// hands to the web browser.
bool isWebAddress(std::string_view address);

} // namespace tessaro::links
