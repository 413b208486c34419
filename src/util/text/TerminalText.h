#pragma once

#include <string>
#include <string_view>

// Outside text (deal titles, service replies, push answers) on its way to a
// terminal. A terminal takes control characters as commands: ESC starts
// sequences that can clear the screen, retitle the window or write the
// clipboard, and a bare CR lets a text overwrite what was printed before it.
namespace tessaro::util {

/// Which line ends terminalText leaves in place.
enum class LineEnds {
    Remove, ///< a one-line field: every control character goes
    Keep,   ///< a text of several lines: LF and CR LF stay, a lone CR goes
};

/// `text` without control characters: C0 (U+0000 to U+001F) but the line
/// ends `lineEnds` keeps, DEL (U+007F) and C1 (U+0080 to U+009F, as UTF-8
/// writes them). Everything else, invalid bytes included, stays as it is.
std::string terminalText(std::string_view text, LineEnds lineEnds = LineEnds::Remove);

/// JSON text as nlohmann-json writes it (control characters below U+0020
/// already escaped) with DEL and the C1 controls escaped as well ("\u007f",
/// "\u009b" …). Those characters only occur inside strings there, so the
/// document keeps its meaning exactly.
std::string terminalJson(std::string_view json);

} // namespace tessaro::util
