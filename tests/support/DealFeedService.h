#pragma once

// A loopback copy of the maker's service as the monitoring cycle meets it:
// discovery, the deal feed, link conversion and deal pictures.

#include "support/LoopbackServer.h"

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tessaro::test {

// One deal of the feed, its members as the service sends them ("biaoti" and
// "neirong" percent-encoded by the test).
struct FeedEntry {
    std::string biaoti;
    std::string yuanlianjie;
    std::string jiage;
    std::string dspt;
    std::string xspt;
    std::string zhidalianjie;
    std::array<std::string, 4> lj;
    std::string neirong;
    std::string gxshijian;
    std::string tupian;
};

// The feed reply: the JSON object of parallel arrays between "<json>" and
// "</json>", with text around it as the service sends.
std::string dealFeedReply(const std::vector<FeedEntry>& deals);

class DealFeedService {
public:
    // Discovery names "/hqxsj" (feed), "/zlj" (conversion) and "/tjxx"
    // (upload) on this server; "/pic/NAME" serves a few picture bytes.
    DealFeedService();

    LoopbackServer& server() { return server_; }
    std::string baseUrl() const { return server_.baseUrl(); }
    std::string url(const std::string& path) const { return server_.url(path); }

    // The reply of the feed address from now on.
    void setFeed(const std::vector<FeedEntry>& deals);
    void setFeedReply(int status, std::string body);
    // The conversion reply for a source link (the query's "url2"); a link
    // without one gets an empty reply.
    void setConversion(const std::string& sourceLink, std::string reply);

    // The query values ("url", "url2", "pt") of every conversion request.
    std::vector<std::map<std::string, std::string>> conversions() const;
    std::size_t feedRequests() const;

private:
    LoopbackServer server_;
    mutable std::mutex mutex_;
    int feedStatus_ = 200;
    std::string feedBody_;
    std::map<std::string, std::string> conversionReplies_;
    std::vector<std::map<std::string, std::string>> conversions_;
    std::size_t feedRequests_ = 0;
};

// One message as a loopback push service received it.
struct ReceivedPush {
    std::string channel; // "息知", "即时达" or "WxPusher"
    std::string key;     // the key, or the uid
    std::string title;   // title, head or summary
    std::string text;    // content or body
    std::string url;     // WxPusher's url
    friend bool operator==(const ReceivedPush&, const ReceivedPush&) = default;
};

// Loopback 息知, 即时达 and WxPusher services that record every message and
// answer as the real ones do when they accept it.
class PushServices {
public:
    PushServices();
    bool running() const { return xizhi_.running() && jishida_.running() && wxPusher_.running(); }

    // Settings.ini lines pointing the three channels here.
    std::string settingsLines() const;
    std::vector<ReceivedPush> received() const;

private:
    void record(ReceivedPush push);

    LoopbackServer xizhi_;
    LoopbackServer jishida_;
    LoopbackServer wxPusher_;
    mutable std::mutex mutex_;
    std::vector<ReceivedPush> received_;
};

} // namespace tessaro::test
