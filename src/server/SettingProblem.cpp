#include "server/SettingProblem.h"

#include <string_view>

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
    // Cut at a character's start, and every control byte written as \xNN:
    // the text goes to a terminal as well as to the log.
    std::size_t length = value.size();
    if (length > ShownValueBytes) {
        length = ShownValueBytes;
        while (length > 0 && (static_cast<unsigned char>(value[length]) & 0xC0) == 0x80)
            --length;
    }
    constexpr char Hex[] = "0123456789abcdef";
    std::string shown;
    for (const char c : std::string_view(value).substr(0, length)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            shown.append("\\x").append(1, Hex[byte >> 4]).append(1, Hex[byte & 0xf]);
        else
            shown += c;
    }
    if (length < value.size())
        shown += "…";
    return key + "=" + shown + ": " + reason;
}

} // namespace tessaro::server
