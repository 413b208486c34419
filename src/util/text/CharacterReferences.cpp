/*
 * Decodes HTML character references by finding each "&", taking the text up to the next ";" as the
 * reference body, and resolving it as a numeric reference or through a sorted table of names. A
 * known reference is appended as UTF-8 through appendUtf8, and anything else is copied through as
 * it stands. escapeHtml works in the other direction, one byte at a time.
 */
#include "util/text/CharacterReferences.h"

#include "util/text/Charset.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tessaro::util {

namespace {

// One table row: a name without its "&" and ";", and the code point it decodes to.
struct NamedReference {
    std::string_view name;
    char32_t character;
};

// The names deal pages use; sorted by name for the binary search below.
constexpr std::array<NamedReference, 38> NamedReferences{{
    {"amp", U'&'},        {"apos", U'\''},       {"bull", U'\u2022'},   {"cent", U'\u00A2'},   {"copy", U'\u00A9'},
    {"deg", U'\u00B0'},   {"divide", U'\u00F7'}, {"emsp", U'\u2003'},   {"ensp", U'\u2002'},   {"euro", U'\u20AC'},
    {"gt", U'>'},         {"hellip", U'\u2026'}, {"iexcl", U'\u00A1'},  {"laquo", U'\u00AB'},  {"larr", U'\u2190'},
    {"ldquo", U'\u201C'}, {"lsquo", U'\u2018'},  {"lt", U'<'},          {"mdash", U'\u2014'},  {"middot", U'\u00B7'},
    {"nbsp", U'\u00A0'},  {"ndash", U'\u2013'},  {"para", U'\u00B6'},   {"plusmn", U'\u00B1'}, {"pound", U'\u00A3'},
    {"quot", U'"'},       {"raquo", U'\u00BB'},  {"rarr", U'\u2192'},   {"rdquo", U'\u201D'},  {"reg", U'\u00AE'},
    {"rsquo", U'\u2019'}, {"sect", U'\u00A7'},   {"thinsp", U'\u2009'}, {"times", U'\u00D7'},  {"trade", U'\u2122'},
    {"yen", U'\u00A5'},   {"zwj", U'\u200D'},    {"zwnj", U'\u200C'},
}};

// namedCharacter's binary search depends on this order. An entry added out of place fails to
// compile instead of silently never matching.
static_assert(std::is_sorted(NamedReferences.begin(), NamedReferences.end(),
                             [](const NamedReference& a, const NamedReference& b) { return a.name < b.name; }));

// Long enough for every name above and for "#x10FFFF" with leading zeros.
constexpr std::size_t LongestReference = 12;

// Returns -1 for a byte that is not a digit in base. Letters count only in base 16, so "#1a" is
// not a decimal reference.
int digitValue(char c, int base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The character of a numeric reference's body ("#20013", "#x4E2D"); none when
// the body is not one. Out-of-range values read as U+FFFD, as browsers do.
bool numericCharacter(std::string_view body, char32_t& character)
{
    // body[0] is the "#" the caller checked. An "x" or "X" right after it selects hex, and at
    // moves to the first digit.
    int base = 10;
    std::size_t at = 1;
    if (body.size() > 1 && (body[1] == 'x' || body[1] == 'X')) {
        base = 16;
        at = 2;
    }
    // "#" or "#x" with no digits is no reference, so the text stays unchanged.
    if (at >= body.size())
        return false;
    std::uint32_t value = 0;
    for (; at < body.size(); ++at) {
        const int digit = digitValue(body[at], base);
        if (digit < 0)
            return false;
        // Clamping at each step keeps value * 16 + 15 within uint32. Without the clamp,
        // "#x1000000041" would wrap to 0x41. With it, the value stays at 0x110000 and becomes
        // U+FFFD.
        value = std::min<std::uint32_t>(value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit),
                                        0x110000);
    }
    // Returning true even for unusable values means the reference is still consumed and replaced.
    const bool usable = value != 0 && value < 0x110000 && (value < 0xD800 || value > 0xDFFF);
    character = usable ? static_cast<char32_t>(value) : U'\uFFFD';
    return true;
}

bool namedCharacter(std::string_view name, char32_t& character)
{
    // lower_bound finds the first name not less than the body, so an exact comparison is still
    // needed. "ampx" lands on "apos" and fails. The lookup is case-sensitive, so "AMP" is not
    // found.
    const auto it = std::lower_bound(NamedReferences.begin(), NamedReferences.end(), name,
                                     [](const NamedReference& r, std::string_view n) { return r.name < n; });
    if (it == NamedReferences.end() || it->name != name)
        return false;
    character = it->character;
    return true;
}

} // namespace

std::string decodeCharacterReferences(std::string_view text)
{
    // Without any "&" nothing can change, so the text is copied as it is.
    std::size_t amp = text.find('&');
    if (amp == std::string_view::npos)
        return std::string(text);

    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    while (amp != std::string_view::npos) {
        // If no ";" follows this "&", none follows any later "&" either, so the scan stops here.
        const std::size_t semicolon = text.find(';', amp + 1);
        if (semicolon == std::string_view::npos)
            break;
        const std::string_view body = text.substr(amp + 1, semicolon - amp - 1);
        char32_t character = 0;
        // The length limit rejects long stretches between an "&" and a distant ";" without looking
        // them up.
        const bool known = !body.empty() && body.size() <= LongestReference
                        && (body[0] == '#' ? numericCharacter(body, character) : namedCharacter(body, character));
        if (known) {
            // copied marks the first input byte not yet written to out.
            out.append(text, copied, amp - copied);
            appendUtf8(out, character);
            copied = semicolon + 1;
            amp = text.find('&', copied);
        } else {
            // The search restarts right after this "&", not after the ";". For "&foo &amp;", the
            // body "foo &amp" is unknown, and the second "&" is then found and decoded.
            amp = text.find('&', amp + 1);
        }
    }
    // Copies the tail after the last decoded reference, including any unmatched "&" and unknown
    // references.
    out.append(text, copied, std::string_view::npos);
    return out;
}

std::string escapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // UTF-8 lead and continuation bytes are all 0x80 or above and never equal these ASCII
    // characters, so multi-byte characters pass through intact.
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace tessaro::util
