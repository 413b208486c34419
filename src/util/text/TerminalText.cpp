#include "util/text/TerminalText.h"

namespace tessaro::util {

namespace {

constexpr unsigned char Del = 0x7F;

// The lead byte of the two-byte UTF-8 form of U+0080 to U+00BF; the C1
// controls are those whose second byte is 0x80 to 0x9F.
constexpr unsigned char C1Lead = 0xC2;

bool isC1Tail(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9F;
}

bool startsC1(std::string_view text, std::size_t i)
{
    return static_cast<unsigned char>(text[i]) == C1Lead && i + 1 < text.size()
        && isC1Tail(static_cast<unsigned char>(text[i + 1]));
}

} // namespace

std::string terminalText(std::string_view text, LineEnds lineEnds)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == Del) {
            if (lineEnds == LineEnds::Keep) {
                if (byte == '\n') {
                    out += '\n';
                } else if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                    out += "\r\n";
                    ++i;
                }
            }
            continue;
        }
        if (startsC1(text, i)) {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string terminalJson(std::string_view json)
{
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        unsigned char code = static_cast<unsigned char>(json[i]);
        if (code == Del) {
            out += "\\u007f";
            continue;
        }
        if (startsC1(json, i)) {
            code = static_cast<unsigned char>(json[++i]);
            out += "\\u00";
            out += Hex[code >> 4];
            out += Hex[code & 0x0F];
            continue;
        }
        out += json[i];
    }
    return out;
}

} // namespace tessaro::util
