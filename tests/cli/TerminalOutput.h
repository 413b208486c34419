#pragma once

// Checking what tessaro-cli writes for a terminal: no character there may
// be taken as a command.

#include <cstdio>
#include <string>
#include <string_view>

namespace tessaro::test {

// The control characters in `text` as "0x1b at 12, …": C0 but LF and the CR
// of a CR LF, DEL, and C1 as UTF-8 writes them. Empty when there are none.
inline std::string controlCharacters(std::string_view text)
{
    std::string found;
    const auto note = [&found](unsigned code, std::size_t at) {
        char line[40];
        std::snprintf(line, sizeof line, "0x%02x at %zu, ", code, at);
        found += line;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n' || (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            continue;
        if (byte < 0x20 || byte == 0x7f)
            note(byte, i);
        else if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80
                 && static_cast<unsigned char>(text[i + 1]) <= 0x9f)
            note(static_cast<unsigned char>(text[i + 1]), i);
    }
    return found;
}

} // namespace tessaro::test
