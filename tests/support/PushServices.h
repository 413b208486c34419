#pragma once

#include "support/LoopbackServer.h"

#include <mutex>
#include <string>
#include <vector>

namespace tessaro::test {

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
