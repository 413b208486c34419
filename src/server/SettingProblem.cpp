#include "server/SettingProblem.h"

namespace tessaro::server {

namespace {

// A value longer than this is shown cut, so a stray paste cannot flood the
// log or the terminal.
constexpr std::size_t ShownValueBytes = 80;

} // namespace

std::string SettingProblem::describe() const
{
    if (value.empty() && reason.starts_with("unknown"))
        return key + ": " + reason;
    std::string shown = value.size() > ShownValueBytes ? value.substr(0, ShownValueBytes) + "…" : value;
    return key + "=" + shown + ": " + reason;
}

} // namespace tessaro::server
