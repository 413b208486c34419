#include "util/http/ReplyRules.h"

#include "util/text/AsciiText.h"
#include "util/text/Charset.h"
#include "util/text/RegexMatcher.h"

#include <algorithm>
#include <array>

namespace tessaro::util {

namespace {

constexpr std::size_t CharsetWindow = 1024;

// Labels of the GB family; browsers read them all as GB18030, which decodes
// the characters GBK added to GB2312 (and the rest) that pages carry anyway.
bool isGbLabel(std::string_view label)
{
    static constexpr std::array<std::string_view, 4> labels{"gb2312", "gbk", "x-gbk", "gb18030"};
    return std::any_of(labels.begin(), labels.end(), [label](std::string_view l) { return equalNoCase(l, label); });
}

} // namespace

std::string statusTextOf(std::string_view headerBlock)
{
    constexpr std::size_t start = 9; // the 10th character
    if (headerBlock.size() <= start)
        return {};
    const auto rest = headerBlock.substr(start);
    return std::string(rest.substr(0, rest.find(Crlf)));
}

std::string redirectTargetOf(std::string_view headerBlock)
{
    constexpr std::string_view prefix = "Location: ";
    std::string target;
    std::size_t start = 0;
    while (start < headerBlock.size()) {
        auto end = headerBlock.find(Crlf, start);
        if (end == std::string_view::npos)
            end = headerBlock.size();
        const auto line = headerBlock.substr(start, end - start);
        if (line.size() >= prefix.size() && equalNoCase(line.substr(0, prefix.size()), prefix))
            target = line.substr(prefix.size());
        start = end + Crlf.size();
    }
    return target;
}

std::string declaredCharset(std::string_view body)
{
    // One matcher per thread: it belongs to its thread, and keeping it keeps
    // the compiled pattern across pages.
    thread_local RegexMatcher matcher = [] {
        RegexMatcher m;
        m.setByteMode(true);
        return m;
    }();
    const auto head = body.substr(0, std::min(body.size(), CharsetWindow));
    if (!matcher.execute(R"(<meta.+?charset=[^\w]?([-\w]+))", head) || matcher.matchCount() < 1)
        return {};
    return matcher.subMatchText(1, 1);
}

std::string decodePageBody(std::string_view body)
{
    const auto charset = declaredCharset(body);
    if (charset.empty())
        return bytesToText(body);
    if (isGbLabel(charset))
        return fromGb18030(body);
    // convertCharset reads a label it does not know as bytesToText does.
    return convertCharset(body, charset);
}

std::string takePageText(std::string&& body)
{
    const auto charset = declaredCharset(body);
    const bool utf8 = charset.empty() || equalNoCase(charset, "utf-8") || equalNoCase(charset, "utf8");
    if (utf8 && isValidUtf8(body))
        return std::move(body);
    return decodePageBody(std::string_view(body));
}

} // namespace tessaro::util
