/*
 * Runs three loopback HTTP servers standing in for the push channels. Each route handler turns a
 * request into a ReceivedPush, appends it under mutex_ and answers with a fixed success body.
 * Handlers run on the servers' threads, so received() returns a copy taken under the same lock.
 */
#include "support/PushServices.h"

#include <nlohmann/json.hpp>

namespace tessaro::test {

PushServices::PushServices()
{
    // The single path segment is the key: "/abc?title=t" records key "abc" and title "t", and a
    // missing parameter gives an empty string.
    xizhi_.route("/([^/?]+)", [this](const httplib::Request& request, httplib::Response& response) {
        record({"息知", request.matches[1], request.get_param_value("title"), request.get_param_value("content"), {}});
        response.set_content("{\"code\":200,\"msg\":\"推送成功\"}", "application/json");
    });
    jishida_.route("/send", [this](const httplib::Request& request, httplib::Response& response) {
        record({"即时达",
                request.get_param_value("key"),
                request.get_param_value("head"),
                request.get_param_value("body"),
                {}});
        response.set_content("{\"success\":true}", "application/json");
    });
    // The body is read here: the server's pre-routing hook sees none.
    wxPusher_.route("/api/send/message", [this](const httplib::Request& request, httplib::Response& response) {
        // Parsing without exceptions makes bad JSON a discarded value, which is recorded with the
        // raw body as its text.
        const nlohmann::json message = nlohmann::json::parse(request.body, nullptr, false);
        if (message.is_discarded()) {
            record({"WxPusher", "(invalid JSON)", {}, request.body, {}});
        } else {
            // Missing members become empty strings; the key is the first element of the "uids"
            // array.
            record({"WxPusher", message.value("/uids/0"_json_pointer, std::string()), message.value("summary", ""),
                    message.value("content", ""), message.value("url", "")});
        }
        response.set_content("{\"code\":1000,\"msg\":\"处理成功\",\"data\":[{\"status\":\"创建发送任务成功\"}]}",
                             "application/json");
    });
}

std::string PushServices::settingsLines() const
{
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
    received_.push_back(std::move(push));
}

} // namespace tessaro::test
