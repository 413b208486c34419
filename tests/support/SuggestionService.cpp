/*
 * Serves /sug on a loopback server with a canned reply per keyword, kept in a map that the test
 * fills through answer() and the request thread reads, both under the same mutex.
 */
#include "support/SuggestionService.h"

#include <nlohmann/json.hpp>

#include <thread>

namespace tessaro::test {

std::string suggestionReply(const std::vector<std::string>& suggestions)
{
    nlohmann::json result = nlohmann::json::array();
    // Counts descend from 100, so the first suggestion gets "100" and the second "99".
    int count = 100;
    for (const std::string& text : suggestions)
        result.push_back(nlohmann::json::array({text, std::to_string(count--)}));
    return "jsonp3(" + nlohmann::json{{"result", result}}.dump() + ")";
}

SuggestionService::SuggestionService()
{
    server_.route("/sug", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string keyword = request.get_param_value("q");
        // The default reply is built before the lookup, so a keyword with no set answer still gets
        // two suggestions.
        Answer answer{suggestionReply({keyword + "1", keyword + "2"})};
        {
            std::lock_guard guard(lock_);
            if (const auto found = answers_.find(keyword); found != answers_.end())
                answer = found->second;
        }
        // The sleep happens after the lock is released, so a delayed reply blocks neither other
        // requests nor answer().
        if (answer.delay.count() > 0)
            std::this_thread::sleep_for(answer.delay);
        response.set_content(answer.body, "text/javascript; charset=utf-8");
    });
}

void SuggestionService::answer(const std::string& keyword, std::string body, std::chrono::milliseconds delay)
{
    std::lock_guard guard(lock_);
    answers_[keyword] = Answer{std::move(body), delay};
}

} // namespace tessaro::test
