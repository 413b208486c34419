#pragma once

// A loopback copy of our companion service as the program meets it:
// discovery, the deal feed, link conversion, the monitor upload and deal
// pictures.

#include "support/LoopbackServer.h"

#include <array>
#include <functional>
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

class ServiceFake {
public:
    // The paths discovery names on this server. The fixed paths of both
    // fallback sets ("/corvella/hqxsj.php" … and "/hqxsj", "/zlj", "/tjxx")
    // are served too, so the fake also stands in as the backup host.
    struct Paths {
        std::string feed = "/hqxsj";
        std::string conversion = "/zlj";
        std::string upload = "/tjxx";
    };

    ServiceFake() : ServiceFake(Paths{}) {}
    explicit ServiceFake(Paths paths);

    LoopbackServer& server() { return server_; }
    bool running() const { return server_.running(); }
    std::string baseUrl() const { return server_.baseUrl(); }
    std::string url(const std::string& path) const { return server_.url(path); }
    std::size_t requestCount() const { return server_.requestCount(); }
    RecordedRequest lastRequest() const { return server_.lastRequest(); }

    // The discovery reply from now on; by default it names the three Paths
    // on this server.
    void setDiscoveryReply(std::string reply);
    int discoveries() const;

    // The reply of the feed address from now on.
    void setFeed(const std::vector<FeedEntry>& deals);
    void setFeedReply(int status, std::string body);
    std::size_t feedRequests() const;

    // The conversion reply for a source link (the query's "url2"); any other
    // link gets the reply set for all links, empty unless set.
    void setConversion(const std::string& sourceLink, std::string reply);
    void setConversionReply(std::string reply);
    // The query values ("url", "url2", "pt") of every conversion request,
    // and each query as it was sent.
    std::vector<std::map<std::string, std::string>> conversions() const;
    std::vector<std::string> conversionQueries() const;

    // From now on the feed and uploads answer 401, as the service does,
    // unless the request presents "Authorization: Bearer KEY"; empty: no key
    // is needed (the default).
    void requireAccessKey(std::string key);

    // The upload reply from now on (by default the count of one rule).
    void setUploadReply(std::string reply);
    // The JSON answer of "/v1/history", and the links it was asked for.
    void setHistoryReply(std::string json);
    std::vector<std::string> historyLinks() const;
    // Runs on the server's thread with each upload body, before the reply.
    void onUpload(std::function<void(const std::string& body)> watch);
    // Each upload as "PATH CONTENT-TYPE BODY", and its body alone.
    std::vector<std::string> uploads() const;
    std::vector<std::string> uploadBodies() const;

private:
    // Answers 401 when a key is required and the request lacks it; under mutex_.
    bool refusedForKey(const httplib::Request& request, httplib::Response& response) const;

    LoopbackServer server_;
    mutable std::mutex mutex_;
    std::string discoveryReply_;
    int discoveries_ = 0;
    int feedStatus_ = 200;
    std::string feedBody_;
    std::size_t feedRequests_ = 0;
    std::map<std::string, std::string> conversionReplies_;
    std::string anyConversionReply_;
    std::vector<std::map<std::string, std::string>> conversions_;
    std::vector<std::string> conversionQueries_;
    std::string uploadReply_ = "<>上传成功，共1条<>";
    std::string accessKey_;
    std::string historyReply_ = R"({"item":"","points":[],"lowest90":null})";
    std::vector<std::string> historyLinks_;
    std::function<void(const std::string&)> uploadWatch_;
    std::vector<std::string> uploads_;
    std::vector<std::string> uploadBodies_;
};

} // namespace tessaro::test
