/*
 * Builds an HTTP fake of the companion service on a LoopbackServer. It has exact-path routes for
 * discovery, the deal feed, link conversion, uploads and history, plus a pattern route for
 * pictures. Every handler runs on the server's thread and reads or records state under mutex_. The
 * setters change what later requests get, and the getters return copies of what came. The feed,
 * conversion and upload routes each serve the configured path as well as the fixed fallback paths.
 */
#include "support/ServiceFake.h"

#include <nlohmann/json.hpp>

#include <set>

namespace tessaro::test {

namespace {

// A route pattern (httplib's regex syntax) that matches `path` only.
std::string exactly(const std::string& path)
{
    // Each regex metacharacter gets a backslash, so "/corvella/xip.php" becomes
    // "/corvella/xip\.php" and its dot no longer matches any character.
    std::string pattern;
    for (const char c : path) {
        if (std::string_view(".+*?()[]{}|^$\\").find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// One route for each distinct path.
void routeEach(LoopbackServer& server, std::set<std::string> paths, const LoopbackServer::Handler& handler)
{
    // Taking a set drops duplicates: with the default Paths the feed path "/hqxsj" is also a
    // fallback path, and it gets only one route.
    for (const std::string& path : paths)
        server.route(exactly(path), handler);
}

} // namespace

std::string dealFeedReply(const std::vector<FeedEntry>& deals)
{
    // ordered_json keeps the columns in the order they are added. Each column holds one value per
    // deal in deal order, so index i of every array belongs to deal i, and no deals gives every
    // key an empty array.
    nlohmann::ordered_json feed = nlohmann::ordered_json::object();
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
    // The four link slots become the separate columns lj1 to lj4.
    column("lj1", [](const FeedEntry& d) { return d.lj[0]; });
    column("lj2", [](const FeedEntry& d) { return d.lj[1]; });
    column("lj3", [](const FeedEntry& d) { return d.lj[2]; });
    column("lj4", [](const FeedEntry& d) { return d.lj[3]; });
    column("neirong", [](const FeedEntry& d) { return d.neirong; });
    column("gxshijian", [](const FeedEntry& d) { return d.gxshijian; });
    column("tupian", [](const FeedEntry& d) { return d.tupian; });
    return "<html><json>" + feed.dump() + "</json></html>";
}

// The service's paths are spelled out here rather than taken from the
// client's own table, so that a wrong path in the client shows.
ServiceFake::ServiceFake(Paths paths)
{
    // The reply is built from this server's own URLs, so by default discovery points the client
    // back at this fake.
    discoveryReply_ = "<diz>" + url(paths.feed) + "</diz><zlj>" + url(paths.conversion) + "</zlj><scjk>"
                    + url(paths.upload) + "</scjk>";

    server_.route(exactly("/corvella/xip.php"), [this](const httplib::Request&, httplib::Response& response) {
        std::lock_guard lock(mutex_);
        ++discoveries_;
        response.set_content(discoveryReply_, "text/plain; charset=utf-8");
    });
    // The past deals of a rule's try-out are the feed's deals here.
    routeEach(server_, {paths.feed, "/corvella/hqxsj.php", "/hqxsj", "/v1/deals"},
              [this](const httplib::Request& request, httplib::Response& response) {
                  std::lock_guard lock(mutex_);
                  // The counter goes up before the key check, so refused requests are counted too.
                  ++feedRequests_;
                  if (refusedForKey(request, response))
                      return;
                  response.status = feedStatus_;
                  response.set_content(feedBody_, "text/html; charset=utf-8");
              });
    routeEach(server_, {paths.conversion, "/corvella/zlj.php", "/zlj"},
              [this](const httplib::Request& request, httplib::Response& response) {
                  std::map<std::string, std::string> values;
                  // A missing parameter is recorded as an empty string.
                  for (const char* key : {"url", "url2", "pt"})
                      values[key] = request.get_param_value(key);
                  // The raw query after '?' is kept as sent, next to the decoded values; a target
                  // without '?' records an empty query.
                  const std::size_t mark = request.target.find('?');
                  std::lock_guard lock(mutex_);
                  conversions_.push_back(values);
                  conversionQueries_.push_back(mark == std::string::npos ? std::string()
                                                                         : request.target.substr(mark + 1));
                  // The reply is looked up by the decoded url2, and with no entry the shared
                  // reply, empty unless set, is sent. Conversions need no access key.
                  const auto found = conversionReplies_.find(values["url2"]);
                  response.set_content(found == conversionReplies_.end() ? anyConversionReply_ : found->second,
                                       "text/plain; charset=utf-8");
              });
    // The body is read here: the server's pre-routing hook sees none.
    routeEach(server_, {paths.upload, "/corvella/scjk.php", "/tjxx"},
              [this](const httplib::Request& request, httplib::Response& response) {
                  // The watcher is copied under the lock and called without it, so it may call
                  // this fake's methods without deadlocking. It also sees uploads that are then
                  // refused.
                  std::function<void(const std::string&)> watch;
                  {
                      std::lock_guard lock(mutex_);
                      watch = uploadWatch_;
                  }
                  if (watch)
                      watch(request.body);
                  std::lock_guard lock(mutex_);
                  if (refusedForKey(request, response))
                      return;
                  // Only uploads that pass the key check are recorded.
                  uploads_.push_back(request.path + " " + request.get_header_value("Content-Type") + " "
                                     + request.body);
                  uploadBodies_.push_back(request.body);
                  response.set_content(uploadReply_, "text/plain; charset=utf-8");
              });
    server_.route(exactly("/v1/history"), [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex_);
        historyLinks_.push_back(request.get_param_value("link"));
        response.set_content(historyReply_, "application/json");
    });
    // Any path under /pic/ gets the same fixed 8-byte body as image/png.
    server_.route("/pic/.*", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string("\x89PNG\r\n\x1a\n", 8), "image/png");
    });
}

void ServiceFake::setDiscoveryReply(std::string reply)
{
    std::lock_guard lock(mutex_);
    discoveryReply_ = std::move(reply);
}

int ServiceFake::discoveries() const
{
    std::lock_guard lock(mutex_);
    return discoveries_;
}

void ServiceFake::setFeed(const std::vector<FeedEntry>& deals)
{
    // Always answers with status 200.
    setFeedReply(200, dealFeedReply(deals));
}

void ServiceFake::setFeedReply(int status, std::string body)
{
    std::lock_guard lock(mutex_);
    feedStatus_ = status;
    feedBody_ = std::move(body);
}

std::size_t ServiceFake::feedRequests() const
{
    std::lock_guard lock(mutex_);
    return feedRequests_;
}

void ServiceFake::setConversion(const std::string& sourceLink, std::string reply)
{
    std::lock_guard lock(mutex_);
    // A later call for the same link replaces its reply.
    conversionReplies_[sourceLink] = std::move(reply);
}

void ServiceFake::setConversionReply(std::string reply)
{
    std::lock_guard lock(mutex_);
    anyConversionReply_ = std::move(reply);
}

std::vector<std::map<std::string, std::string>> ServiceFake::conversions() const
{
    std::lock_guard lock(mutex_);
    return conversions_;
}

std::vector<std::string> ServiceFake::conversionQueries() const
{
    std::lock_guard lock(mutex_);
    return conversionQueries_;
}

void ServiceFake::setHistoryReply(std::string json)
{
    std::lock_guard lock(mutex_);
    historyReply_ = std::move(json);
}

std::vector<std::string> ServiceFake::historyLinks() const
{
    std::lock_guard lock(mutex_);
    return historyLinks_;
}

void ServiceFake::requireAccessKey(std::string key)
{
    std::lock_guard lock(mutex_);
    accessKey_ = std::move(key);
}

bool ServiceFake::refusedForKey(const httplib::Request& request, httplib::Response& response) const
{
    // An empty key turns the check off; otherwise the header must equal "Bearer " plus the key
    // exactly, case included. Callers hold mutex_ because accessKey_ can change.
    if (accessKey_.empty() || request.get_header_value("Authorization") == "Bearer " + accessKey_)
        return false;
    response.status = 401;
    response.set_content("this service needs a valid access key\n", "text/plain; charset=utf-8");
    return true;
}

void ServiceFake::setUploadReply(std::string reply)
{
    std::lock_guard lock(mutex_);
    uploadReply_ = std::move(reply);
}

void ServiceFake::onUpload(std::function<void(const std::string& body)> watch)
{
    std::lock_guard lock(mutex_);
    // A new watcher affects only uploads that copy it afterwards; one already copied still runs.
    uploadWatch_ = std::move(watch);
}

std::vector<std::string> ServiceFake::uploads() const
{
    std::lock_guard lock(mutex_);
    return uploads_;
}

std::vector<std::string> ServiceFake::uploadBodies() const
{
    std::lock_guard lock(mutex_);
    return uploadBodies_;
}

} // namespace tessaro::test
