/*
 * Stands up loopback HTTP services for tests: one that answers the deal service's discovery, feed,
 * link-conversion and picture addresses, and three push channels. Handlers run on the servers'
 * threads while the test thread sets replies and reads records, so every shared field is read and
 * written only under the object's mutex. Discovery's reply is built from this server's own
 * addresses, so a client that follows it comes back here for the feed and conversion. Each push
 * handler turns its request into a ReceivedPush and appends it through record().
 */
#include "support/DealFeedService.h"

#include <nlohmann/json.hpp>

namespace tessaro::test {

std::string dealFeedReply(const std::vector<FeedEntry>& deals)
{
    // The JSON is column-major: one array per field, each holding one value per deal in the order
    // given, so index i of every array belongs to the i-th deal. ordered_json keeps the keys in
    // the order the columns are added, and with no deals every array is empty.
    nlohmann::ordered_json feed = nlohmann::ordered_json::object();
    // `field` picks one member of a deal; being generic, the lambda takes a different accessor for
    // each column.
    const auto column = [&](const char* name, auto field) {
        nlohmann::ordered_json values = nlohmann::ordered_json::array();
        for (const FeedEntry& deal : deals)
            values.push_back(field(deal));
        feed[name] = std::move(values);
    };
    column("biaoti", [](const FeedEntry& d) { return d.biaoti; });
    column("yuanlianjie", [](const FeedEntry& d) { return d.yuanlianjie; });
    column("jiage", [](const FeedEntry& d) { return d.jiage; });
    column("dspt", [](const FeedEntry& d) { return d.dspt; });
    column("xspt", [](const FeedEntry& d) { return d.xspt; });
    column("zhidalianjie", [](const FeedEntry& d) { return d.zhidalianjie; });
    // The four lj links become four separate keys, lj1 to lj4, taken from lj[0] to lj[3].
    column("lj1", [](const FeedEntry& d) { return d.lj[0]; });
    column("lj2", [](const FeedEntry& d) { return d.lj[1]; });
    column("lj3", [](const FeedEntry& d) { return d.lj[2]; });
    column("lj4", [](const FeedEntry& d) { return d.lj[3]; });
    column("neirong", [](const FeedEntry& d) { return d.neirong; });
    column("gxshijian", [](const FeedEntry& d) { return d.gxshijian; });
    column("tupian", [](const FeedEntry& d) { return d.tupian; });
    // The dump sits between <json> and </json> inside <html>, so a reader has to cut the JSON text
    // out before parsing it.
    return "<html><json>" + feed.dump() + "</json></html>";
}

DealFeedService::DealFeedService()
{
    // The reply is built from url(), so it carries this server's port; no route for /tjxx is added
    // here.
    server_.route("/corvella/xip.php", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content("<diz>" + url("/hqxsj") + "</diz><zlj>" + url("/zlj") + "</zlj><scjk>" + url("/tjxx")
                                 + "</scjk>",
                             "text/plain; charset=utf-8");
    });
    server_.route("/hqxsj", [this](const httplib::Request&, httplib::Response& response) {
        // Every feed request is counted, whatever status is set, and gets the status and body last
        // set; before any set call that is 200 with an empty body.
        std::lock_guard lock(mutex_);
        ++feedRequests_;
        response.status = feedStatus_;
        response.set_content(feedBody_, "text/html; charset=utf-8");
    });
    server_.route("/zlj", [this](const httplib::Request& request, httplib::Response& response) {
        // A parameter missing from the query is stored as empty text, so every record has all
        // three keys.
        std::map<std::string, std::string> values;
        for (const char* key : {"url", "url2", "pt"})
            values[key] = request.get_param_value(key);
        std::lock_guard lock(mutex_);
        // The request is recorded before the lookup, so conversions() also lists links that have
        // no reply; values["url2"] finds the key set above and adds nothing.
        conversions_.push_back(values);
        const auto found = conversionReplies_.find(values["url2"]);
        // A source link with no setConversion reply gets an empty body rather than an error
        // status.
        response.set_content(found == conversionReplies_.end() ? std::string() : found->second,
                             "text/plain; charset=utf-8");
    });
    server_.route("/pic/.*", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string("\x89PNG\r\n\x1a\n", 8), "image/png");
    });
}

void DealFeedService::setFeed(const std::vector<FeedEntry>& deals)
{
    // Replaces any reply set earlier, status included.
    setFeedReply(200, dealFeedReply(deals));
}

void DealFeedService::setFeedReply(int status, std::string body)
{
    std::lock_guard lock(mutex_);
    feedStatus_ = status;
    feedBody_ = std::move(body);
}

void DealFeedService::setConversion(const std::string& sourceLink, std::string reply)
{
    std::lock_guard lock(mutex_);
    // Setting the same link again overwrites its earlier reply.
    conversionReplies_[sourceLink] = std::move(reply);
}

std::vector<std::map<std::string, std::string>> DealFeedService::conversions() const
{
    std::lock_guard lock(mutex_);
    // Returns a copy, so the caller can read it while handlers keep appending.
    return conversions_;
}

std::size_t DealFeedService::feedRequests() const
{
    std::lock_guard lock(mutex_);
    return feedRequests_;
}

PushServices::PushServices()
{
    // The key is the first path segment, captured by the regex group.
    xizhi_.route("/([^/?]+)", [this](const httplib::Request& request, httplib::Response& response) {
        record({"息知", request.matches[1], request.get_param_value("title"), request.get_param_value("content"), {}});
        response.set_content("{\"code\":200,\"msg\":\"推送成功\"}", "application/json");
    });
    jishida_.route("/send", [this](const httplib::Request& request, httplib::Response& response) {
        record({"即时达", request.get_param_value("key"), request.get_param_value("head"),
                request.get_param_value("body"), {}});
        response.set_content("{\"success\":true}", "application/json");
    });
    // The body is read here: the server's pre-routing hook sees none.
    wxPusher_.route("/api/send/message", [this](const httplib::Request& request, httplib::Response& response) {
        // With exceptions off, bad JSON yields a discarded value instead of throwing, so a
        // malformed body is still recorded with its raw text.
        const nlohmann::json message = nlohmann::json::parse(request.body, nullptr, false);
        if (message.is_discarded()) {
            record({"WxPusher", "(invalid JSON)", {}, request.body, {}});
        } else {
            // The key is the first element of uids; a missing uids[0], summary, content or url
            // gives empty text.
            record({"WxPusher", message.value("/uids/0"_json_pointer, std::string()), message.value("summary", ""),
                    message.value("content", ""), message.value("url", "")});
        }
        response.set_content("{\"code\":1000,\"msg\":\"处理成功\",\"data\":[{\"status\":\"创建发送任务成功\"}]}",
                             "application/json");
    });
}

std::string PushServices::settingsLines() const
{
    // Each line ends in a newline and there is no section header, so the text can be appended to a
    // [Settings] block.
    return "XizhiBaseAddress=" + xizhi_.baseUrl() + "\nJishidaBaseAddress=" + jishida_.baseUrl()
        + "\nWxPusherBaseAddress=" + wxPusher_.baseUrl() + "\nWxPusherAppToken=AT_monitor_test\n";
}

std::vector<ReceivedPush> PushServices::received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

void PushServices::record(ReceivedPush push)
{
    std::lock_guard lock(mutex_);
    // All three channels append to one list, in the order their handlers take the lock.
    received_.push_back(std::move(push));
}

} // namespace tessaro::test
