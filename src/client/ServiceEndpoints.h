#pragma once

#include <cstddef>
#include <string_view>

namespace tessaro::client {

/// Every path of the Tessaro web service the program uses, in one place.
/// The host each path goes with is named beside it; the discovered addresses
/// (deal data, link conversion, monitor upload) are full URLs the service
/// sends and appear here only as their fallbacks.
struct ServiceEndpoints {
    // On ServiceHost.
    static constexpr std::string_view discovery = "/corvella/xip.php";
    static constexpr std::string_view updateCheck = "/qmtx/gx.php";
    // Fallback set 1, on ServiceHost.
    static constexpr std::string_view dealDataFallback = "/corvella/hqxsj.php";
    static constexpr std::string_view linkConversionFallback = "/corvella/zlj.php";
    static constexpr std::string_view monitorUploadFallback = "/corvella/scjk.php";
    // Fallback set 2, on BackupHost (the upload on BackupUploadPort).
    static constexpr std::string_view backupDealData = "/hqxsj";
    static constexpr std::string_view backupLinkConversion = "/zlj";
    static constexpr std::string_view backupMonitorUpload = "/tjxx";
    // On FeedbackHost.
    static constexpr std::string_view feedback = "/fk.php";

    // The project's own additions, on the host of the deal data address.
    /// The deals the service first saw within the last "days" days (1 to
    /// MaxPastDealDays, default 7), newest first, at most MaxPastDeals, in
    /// the deal feed's own encoding.
    static constexpr std::string_view pastDeals = "/v1/deals";
    static constexpr int MaxPastDealDays = 90;
    static constexpr int DefaultPastDealDays = 7;
    static constexpr int MaxPastDeals = 5000;
    /// The prices the service saw for the item of the link "link" (the
    /// shop's own item where the link names one): JSON
    /// {"item":…,"points":[{"time":ms,"price":…,"site":…},…],"lowest90":…},
    /// the points of the last 365 days oldest first, "lowest90" null when
    /// none was seen within 90 days. A link of more than MaxHistoryLinkBytes
    /// is refused.
    static constexpr std::string_view priceHistory = "/v1/history";
    static constexpr std::size_t MaxHistoryLinkBytes = 2048;

    // Tags of the discovery reply around each address.
    static constexpr std::string_view dealDataTag = "diz";
    static constexpr std::string_view linkConversionTag = "zlj";
    static constexpr std::string_view monitorUploadTag = "scjk";
};

} // namespace tessaro::client
