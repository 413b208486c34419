#pragma once

// A loopback copy of the shopping suggestion service: "/sug" answers each
// keyword with the reply the test set for it, wrapped as the service wraps
// it, optionally after a delay so a test can let a later request overtake.

#include "support/LoopbackServer.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tessaro::test {

// A reply body as the service sends it: "jsonp3(" + JSON + ")", whose member
// "result" holds one [text, count] array per suggestion.
std::string suggestionReply(const std::vector<std::string>& suggestions);

class SuggestionService {
public:
    SuggestionService();

    // "http://127.0.0.1:PORT", the value for the SuggestionHost setting.
    std::string baseUrl() const { return server_.baseUrl(); }

    // The body for a keyword (as decoded from "q"); a keyword without one
    // gets suggestionReply({keyword + "1", keyword + "2"}).
    void answer(const std::string& keyword, std::string body,
                std::chrono::milliseconds delay = std::chrono::milliseconds(0));

    LoopbackServer& server() { return server_; }

private:
    struct Answer {
        std::string body;
        std::chrono::milliseconds delay{0};
    };
    mutable std::mutex lock_;
    std::map<std::string, Answer> answers_;
    LoopbackServer server_; // last: serves from construction, using the above
};

} // namespace tessaro::test
