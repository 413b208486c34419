#include "util/text/UrlCoding.h"

#include "util/text/AsciiText.h"
#include "util/text/Charset.h"

namespace tessaro::util {

namespace {

bool isKeptUnreserved(unsigned char c)
{
    return isAsciiAlphanumeric(static_cast<char>(c)) || c == '-' || c == '.' || c == '_' || (c >= 0x27 && c <= 0x2A);
}

int hexValue(char c)
{
    if (isAsciiDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string percentEncodeBytes(std::string_view bytes, bool keepUnreserved)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    // Sized once for the worst case (every byte escaped), then cut to length.
    std::string out(bytes.size() * 3 + 1, '\0');
    char* o = out.data();
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0)
            continue;
        if (keepUnreserved && isKeptUnreserved(c)) {
            *o++ = ch;
        } else if (c == ' ') {
            *o++ = '+';
        } else {
            *o++ = '%';
            *o++ = Hex[c >> 4];
            *o++ = Hex[c & 0x0F];
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

std::string urlEncode(std::string_view text, bool keepUnreserved, bool asUtf8)
{
    return percentEncodeBytes(asUtf8 ? toUtf8Bytes(text) : toGb18030(text), keepUnreserved);
}

Bytes urlDecodeBytes(std::string_view text)
{
    Bytes out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            const int value = hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]);
            // A zero byte, decoded or literal, is dropped: it would cut a
            // title short wherever the text meets a C string.
            if (value != 0)
                out += static_cast<char>(value);
            i += 3;
            continue;
        }
        // A "%" without two hexadecimal digits after it is no escape and
        // stays as it stands.
        if (c != '\0')
            out += (c == '+') ? ' ' : c;
        ++i;
    }
    return out;
}

std::string urlDecode(std::string_view text)
{
    return bytesToText(urlDecodeBytes(text));
}

} // namespace tessaro::util
