/*
 * Cuts pieces out of UTF-8 text by byte-exact marker searches. textBetween expands each "#引号" in
 * both markers to a double quote before searching, and with ignoreCase searches lowered copies but
 * cuts from the original text. textLeftOf and textRightOf give empty text for an empty or missing
 * marker, splitText keeps inner empty pieces, and removeBlanks drops U+0020 and U+3000 in one
 * pass.
 */
#include "util/text/TextCutting.h"

#include "util/text/AsciiText.h"

#include <algorithm>

namespace tessaro::util {

namespace {

constexpr std::string_view QuoteMarker = "#引号";
constexpr std::string_view FullWidthBlank = "\xE3\x80\x80"; // U+3000

} // namespace

std::string expandQuoteMarker(std::string_view marker)
{
    std::string out;
    out.reserve(marker.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = marker.find(QuoteMarker, pos);
        if (hit == std::string_view::npos)
            break;
        out.append(marker.substr(pos, hit - pos));
        out += '"';
        pos = hit + QuoteMarker.size();
    }
    out.append(marker.substr(pos));
    return out;
}

std::string textBetween(std::string_view text, std::string_view start, std::string_view end, std::size_t startPosition,
                        bool ignoreCase)
{
    std::string startMarker = expandQuoteMarker(start);
    std::string endMarker = expandQuoteMarker(end);
    // startPosition is 1-based and 0 acts as 1; a start at or past the end gives empty text.
    // Example: startPosition 5 searches from index 4.
    const std::size_t from = startPosition > 0 ? startPosition - 1 : 0;
    if (startMarker.empty() || endMarker.empty() || from >= text.size())
        return {};

    // Lower-casing ASCII keeps every byte in its place, so positions found in
    // the lowered copy hold for the original text.
    std::string loweredText;
    std::string_view haystack = text;
    if (ignoreCase) {
        loweredText = lowerAscii(text);
        haystack = loweredText;
        startMarker = lowerAscii(startMarker);
        endMarker = lowerAscii(endMarker);
    }

    // The end marker is searched only after the start marker's last byte, so the two never
    // overlap. Example: "a[b]c" with "[" and "]" gives startHit 1, contentBegin 2, endHit 3,
    // result "b".
    const std::size_t startHit = haystack.find(startMarker, from);
    if (startHit == std::string_view::npos)
        return {};
    const std::size_t contentBegin = startHit + startMarker.size();
    const std::size_t endHit = haystack.find(endMarker, contentBegin);
    if (endHit == std::string_view::npos)
        return {};
    // Cutting from text rather than haystack returns the original letters, not the lowered ones.
    return std::string(text.substr(contentBegin, endHit - contentBegin));
}

std::string textLeftOf(std::string_view text, std::string_view marker, bool last)
{
    if (marker.empty())
        return {};
    const std::size_t hit = last ? text.rfind(marker) : text.find(marker);
    if (hit == std::string_view::npos)
        return {};
    return std::string(text.substr(0, hit));
}

std::string textRightOf(std::string_view text, std::string_view marker, bool first)
{
    if (marker.empty())
        return {};
    const std::size_t hit = first ? text.find(marker) : text.rfind(marker);
    if (hit == std::string_view::npos)
        return {};
    return std::string(text.substr(hit + marker.size()));
}

std::vector<std::string> splitText(std::string_view text, std::string_view separator)
{
    std::vector<std::string> pieces;
    if (text.empty())
        return pieces;
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t hit = text.find(separator, pos);
        if (hit == std::string_view::npos) {
            pieces.emplace_back(text.substr(pos));
            break;
        }
        pieces.emplace_back(text.substr(pos, hit - pos));
        // A trailing separator leaves pos at the end and ends the loop without an empty last
        // piece: "a,b," with "," gives "a" and "b", while "a,,b" gives "a", "", "b".
        pos = hit + separator.size();
    }
    return pieces;
}

std::string removeBlanks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ') {
            ++i;
        } else if (c == FullWidthBlank[0] && text.substr(i, FullWidthBlank.size()) == FullWidthBlank) {
            i += FullWidthBlank.size();
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace tessaro::util
