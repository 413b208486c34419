#include "util/text/Charset.h"

#include "util/text/CharsetLabel.h"
#include "util/text/IconvHandle.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

namespace tessaro::util {

namespace {

constexpr char32_t ReplacementCodePoint = 0xFFFD;

// Length of the well-formed UTF-8 sequence at p (1 to 4), or 0 when none
// starts there; then `bad` is the length of its maximal ill-formed prefix,
// which becomes one U+FFFD (the Unicode "maximal subpart" practice).
std::size_t sequenceLength(const unsigned char* p, std::size_t n, std::size_t& bad)
{
    const unsigned char lead = p[0];
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // overlong
        else if (lead == 0xF4)
            high = 0x8F; // above U+10FFFF
    } else {
        bad = 1;
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char lo = (k == 1) ? low : 0x80;
        const unsigned char hi = (k == 1) ? high : 0xBF;
        if (k >= n || p[k] < lo || p[k] > hi) {
            bad = k;
            return 0;
        }
    }
    return length;
}

char32_t decodeSequence(const unsigned char* p, std::size_t length)
{
    switch (length) {
    case 1:
        return p[0];
    case 2:
        return (char32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    case 3:
        return (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    default:
        return (char32_t(p[0] & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6)
             | (p[3] & 0x3F);
    }
}

void appendUtf16Unit(Bytes& out, std::uint16_t unit)
{
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

// Program text as UTF-16LE code units, invalid sequences as U+FFFD.
Bytes utf8ToUtf16(std::string_view text)
{
    Bytes out;
    out.reserve(text.size() * 2 + 2);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t bad = 0;
        const std::size_t length = sequenceLength(p + i, text.size() - i, bad);
        if (length == 0) {
            appendUtf16Unit(out, static_cast<std::uint16_t>(ReplacementCodePoint));
            i += bad;
            continue;
        }
        const char32_t c = decodeSequence(p + i, length);
        i += length;
        if (c >= 0x10000) {
            appendUtf16Unit(out, static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            appendUtf16Unit(out, static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            appendUtf16Unit(out, static_cast<std::uint16_t>(c));
        }
    }
    return out;
}

// UTF-16LE as UTF-8, up to the first zero code unit. A lone surrogate and an
// odd last byte become U+FFFD.
std::string utf16ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t units = bytes.size() / 2;
    auto unitAt = [p](std::size_t k) { return static_cast<char32_t>(p[2 * k] | (p[2 * k + 1] << 8)); };
    std::size_t k = 0;
    for (; k < units; ++k) {
        const char32_t unit = unitAt(k);
        if (unit == 0)
            return out;
        if (unit >= 0xD800 && unit <= 0xDBFF && k + 1 < units) {
            const char32_t next = unitAt(k + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++k;
                continue;
            }
        }
        appendUtf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? ReplacementCodePoint : unit);
    }
    if (bytes.size() % 2 != 0)
        out += ReplacementCharacter;
    return out;
}

// Converters are reused per thread: opening one costs more than converting a
// short text, and an iconv descriptor must never be shared between threads.
// The cache is bounded because page-declared labels are outside input.
class ConverterCache {
public:
    // The converter between two iconv names, or null when iconv does not know one of them.
    IconvHandle* find(const std::string& to, const std::string& from)
    {
        const std::string key = from + '>' + to;
        auto it = converters_.find(key);
        if (it == converters_.end()) {
            if (converters_.size() >= MaxEntries)
                converters_.clear();
            it = converters_.emplace(key, IconvHandle(to.c_str(), from.c_str())).first;
        }
        return it->second.isOpen() ? &it->second : nullptr;
    }

private:
    static constexpr std::size_t MaxEntries = 16;
    std::map<std::string, IconvHandle> converters_;
};

IconvHandle* converter(const std::string& to, const std::string& from)
{
    thread_local ConverterCache cache;
    return cache.find(to, from);
}

// Bytes in the charset with iconv name `name` as program text; false when
// iconv does not know the charset.
bool decodeNamed(std::string_view bytes, const std::string& name, std::string& out)
{
    if (name == Utf8Name) {
        out = sanitizeUtf8(bytes);
        return true;
    }
    if (name == Gb18030Name) {
        out = fromGb18030(bytes);
        return true;
    }
    IconvHandle* handle = converter(std::string(Utf8Name), name);
    if (!handle)
        return false;
    out = handle->decodeToUtf8(bytes);
    return true;
}

// Program text in the charset with iconv name `name`; characters without a
// form become "?". False when iconv does not know the charset.
bool encodeNamed(std::string_view text, const std::string& name, Bytes& out)
{
    if (name == Utf8Name) {
        out = sanitizeUtf8(text);
        return true;
    }
    if (name == Gb18030Name) {
        out = toGb18030(text);
        return true;
    }
    IconvHandle* handle = converter(name, std::string(Utf8Name));
    if (!handle)
        return false;
    // "?" in the target's own form (a UTF-16 target has no unmappable
    // characters, but an EBCDIC one would need its own question mark).
    const std::string question = handle->encodeFromUtf8("?", "");
    out = handle->encodeFromUtf8(sanitizeUtf8(text), question.empty() ? std::string_view("?") : question);
    return true;
}

} // namespace

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Pages are mostly ASCII markup: skip it eight bytes at a time.
        if (i + 8 <= n) {
            std::uint64_t block;
            std::memcpy(&block, p + i, 8);
            if ((block & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        std::size_t bad = 0;
        const std::size_t length = sequenceLength(p + i, n - i, bad);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string sanitizeUtf8(std::string_view bytes)
{
    if (isValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 16);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t bad = 0;
        const std::size_t length = sequenceLength(p + i, bytes.size() - i, bad);
        if (length == 0) {
            out += ReplacementCharacter;
            i += bad;
        } else {
            out.append(bytes.data() + i, length);
            i += length;
        }
    }
    return out;
}

std::string bytesToText(std::string_view bytes)
{
    if (isValidUtf8(bytes))
        return std::string(bytes);
    return fromGb18030(bytes);
}

Bytes toGb18030(std::string_view text)
{
    if (text.empty())
        return {};
    // GB18030 has a form for every code point; U+FFFD stands in for invalid input.
    IconvHandle* handle = converter(std::string(Gb18030Name), std::string(Utf8Name));
    if (!handle)
        return {};
    return handle->encodeFromUtf8(sanitizeUtf8(text), "?");
}

std::string fromGb18030(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    IconvHandle* handle = converter(std::string(Utf8Name), std::string(Gb18030Name));
    if (!handle)
        return sanitizeUtf8(bytes);
    // GBK pages use 0x80 for the euro sign (code page 936), which GB18030 leaves undefined.
    return handle->decodeToUtf8(bytes, true);
}

Bytes toUtf16(std::string_view text, bool dropTerminator)
{
    if (text.empty())
        return {};
    Bytes out = utf8ToUtf16(text);
    if (!dropTerminator)
        out.append(2, '\0');
    return out;
}

Bytes fromUtf16(std::string_view utf16le, int codePage)
{
    std::string text = utf16ToUtf8(utf16le);
    if (codePage == CodePageGbk || codePage == CodePageUtf8)
        return text;
    Bytes out;
    if (encodeNamed(text, iconvNameForCodePage(codePage), out))
        return out;
    return text;
}

Bytes toUtf8Bytes(std::string_view text)
{
    return sanitizeUtf8(text);
}

std::string utf8ToText(std::string_view bytes)
{
    return sanitizeUtf8(bytes);
}

Bytes convertCharset(std::string_view bytes, std::string_view from, std::string_view to, std::size_t skipOutputBytes)
{
    std::string text;
    const std::string fromName = iconvNameForLabel(from);
    if (fromName.empty() || !decodeNamed(bytes, fromName, text))
        text = bytesToText(bytes);

    Bytes out;
    const std::string toName = iconvNameForLabel(to);
    if (toName.empty() || !encodeNamed(text, toName, out))
        out = std::move(text);

    if (skipOutputBytes >= out.size())
        return {};
    out.erase(0, skipOutputBytes);
    return out;
}

} // namespace tessaro::util
