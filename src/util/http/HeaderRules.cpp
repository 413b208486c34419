#include "util/http/HeaderRules.h"

#include "util/text/AsciiText.h"
#include "util/text/TextCutting.h"

#include <array>

namespace tessaro::util {

namespace {

constexpr int PostCode = 1; // the method code that adds a form Content-Type
constexpr std::string_view ContentTypeLine = "Content-Type: application/x-www-form-urlencoded";
constexpr std::string_view BasicDefaultUserAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// Calls `f` with each piece of `text` between CR LF pairs; an empty text has
// no piece and a final CR LF adds no empty last piece.
template <typename F>
void forEachLine(std::string_view text, F&& f)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find(Crlf, start);
        if (end == std::string_view::npos) {
            f(text.substr(start));
            return;
        }
        f(text.substr(start, end - start));
        start = end + Crlf.size();
    }
}

// Removes every "Connection: keep-alive" + CR LF, when the first line that
// begins with "Connection" carries that value. Only whole lines go: removing
// the text wherever it occurs would cut the end off "Proxy-Connection:
// keep-alive" and glue its remnant "Proxy-" to the next header line.
std::string withoutKeepAlive(const std::string& text)
{
    constexpr std::string_view keepAliveLine = "Connection: keep-alive\r\n";
    if (text.find("Connection") == std::string::npos)
        return text;

    bool firstIsKeepAlive = false;
    bool seen = false;
    forEachLine(text, [&](std::string_view line) {
        if (seen || !line.starts_with("Connection"))
            return;
        seen = true;
        constexpr std::string_view prefix = "Connection: ";
        firstIsKeepAlive = line.starts_with(prefix) && line.substr(prefix.size()) == "keep-alive";
    });
    if (!firstIsKeepAlive)
        return text;

    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const bool lineStart = pos == 0 || (pos >= 2 && text.compare(pos - 2, 2, Crlf) == 0);
        if (lineStart && text.compare(pos, keepAliveLine.size(), keepAliveLine) == 0) {
            pos += keepAliveLine.size();
            continue;
        }
        out += text[pos++];
    }
    return out;
}

// Sets a request header the way a request object does: a name that is already
// set (any case, as header names are) gets the new value in its old place.
void setHeader(std::vector<HeaderLine>& lines, std::string name, std::string value)
{
    for (auto& line : lines) {
        if (equalNoCase(line.first, name)) {
            line.second = std::move(value);
            return;
        }
    }
    lines.emplace_back(std::move(name), std::move(value));
}

std::string withoutAllNoCase(std::string_view text, std::string_view key)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (pos + key.size() <= text.size() && equalNoCase(text.substr(pos, key.size()), key)) {
            pos += key.size();
            continue;
        }
        out += text[pos++];
    }
    return out;
}

// fetchBasic's session User-Agent. The value is cut after "User-Agent:" with
// its case; a line that names it in another case gives the value of that
// line. (Taking everything after the header text's first ":" instead would
// hand the session a User-Agent holding the other header lines whenever the
// line is not the only one.)
std::string basicUserAgent(std::string_view headerText)
{
    const auto at = findNoCase(headerText, "User-Agent:");
    if (at == std::string_view::npos)
        return std::string(BasicDefaultUserAgent);

    std::string withEnd(headerText);
    withEnd += Crlf;
    std::string exact(trimAscii(textBetween(withEnd, "User-Agent:", "\r\n")));
    if (!exact.empty())
        return exact;

    auto rest = headerText.substr(at + std::string_view("User-Agent:").size());
    return std::string(trimAscii(rest.substr(0, rest.find(Crlf))));
}

} // namespace

std::string normalizeHeaderNames(std::string_view headerText)
{
    std::string out;
    out.reserve(headerText.size());
    forEachLine(headerText, [&out](std::string_view line) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            return;
        if (!out.empty())
            out += Crlf;
        bool capital = true;
        for (std::size_t i = 0; i < colon; ++i) {
            out += capital ? upperAscii(line[i]) : line[i];
            capital = line[i] == '-';
        }
        out += line.substr(colon);
    });
    return out;
}

std::vector<HeaderLine> splitHeaderLines(std::string_view headerText)
{
    std::vector<HeaderLine> lines;
    forEachLine(headerText, [&lines](std::string_view line) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            return;
        const auto name = trimAscii(line.substr(0, colon));
        // A line without a name cannot go out as a header.
        if (name.empty())
            return;
        lines.emplace_back(std::string(name), std::string(trimAscii(line.substr(colon + 1))));
    });
    return lines;
}

std::string composePageHeaders(std::string_view extraHeaders, int methodCode, bool completeHeaders,
                               bool normalizeNames, std::string_view cookies)
{
    std::string text;
    if (!extraHeaders.empty()) {
        text = extraHeaders;
        text += Crlf;
    }

    if (completeHeaders) {
        struct Row {
            std::string_view key;
            std::string_view line;
            bool postOnly;
        };
        static constexpr std::array<Row, 6> rows{{
            {"User-Agent: ", "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)",
             false},
            {"Accept: ", "Accept: text/html, application/xhtml+xml, */*", false},
            {"Accept-Encoding: ", "Accept-Encoding: identity", false},
            {"Accept-Language: ", "Accept-Language: zh-cn", false},
            {"Content-Type:", ContentTypeLine, true},
            {"Cache-Control: ", "Cache-Control: no-cache", false},
        }};
        for (const auto& row : rows) {
            if (row.postOnly && methodCode != PostCode)
                continue;
            if (!containsNoCase(text, row.key)) {
                text += row.line;
                text += Crlf;
            }
        }
    }

    if (normalizeNames)
        text = normalizeHeaderNames(text);

    text = withoutKeepAlive(text);

    if (!cookies.empty() && !containsNoCase(text, "Cookie:")) {
        text += Crlf;
        if (!containsNoCase(cookies, "Cookie:"))
            text += "Cookie: ";
        text += cookies;
        text += Crlf;
    }
    return text;
}

DataHeaders composeDataHeaders(std::string_view extraHeaders, std::string_view url, int methodCode,
                               bool completeHeaders, bool normalizeNames, const std::optional<std::string>& cookies)
{
    std::string text(extraHeaders);

    if (completeHeaders) {
        const std::string referer = "Referer: " + std::string(url);
        struct Row {
            std::string_view key;
            std::string_view line;
            bool postOnly;
        };
        const std::array<Row, 5> rows{{
            {"Accept:", "Accept: */*", false},
            {"Referer:", referer, false},
            {"Accept-Language:", "Accept-Language: zh-cn", false},
            {"User-Agent:", "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)", false},
            {"Content-Type:", ContentTypeLine, true},
        }};
        for (const auto& row : rows) {
            if (row.postOnly && methodCode != PostCode)
                continue;
            if (!containsNoCase(text, row.key)) {
                text += Crlf;
                text += row.line;
            }
        }
    }

    if (normalizeNames)
        text = normalizeHeaderNames(text);

    DataHeaders headers;
    // The Cookie header is set before the header text is applied, so a Cookie
    // line of the caller's own replaces it.
    if (cookies) {
        headers.cookies = withoutAllNoCase(*cookies, "Cookie:");
        setHeader(headers.lines, "Cookie", std::string(trimAscii(*headers.cookies)));
    }
    for (auto& [name, value] : splitHeaderLines(text)) {
        if (name == "Connection" && value == "keep-alive")
            continue;
        setHeader(headers.lines, std::move(name), std::move(value));
    }
    return headers;
}

BasicHeaders composeBasicHeaders(std::string_view extraHeaders, std::string_view url, int methodCode,
                                 bool completeHeaders, bool normalizeNames, const std::optional<std::string>& cookies)
{
    BasicHeaders headers;
    std::string& text = headers.headerText;
    text = normalizeNames ? normalizeHeaderNames(extraHeaders) : std::string(extraHeaders);

    headers.userAgent = basicUserAgent(text);

    if (completeHeaders) {
        if (text.empty()) {
            text = "Accept: */*";
        } else if (!containsNoCase(text, "Accept:")) {
            text += Crlf;
            text += "Accept: */*";
        }
        if (!containsNoCase(text, "Referer:")) {
            text += Crlf;
            text += "Referer: ";
            text += url;
        }
        if (!containsNoCase(text, "Accept-Language:")) {
            text += Crlf;
            text += "Accept-Language: zh-cn";
        }
        if (methodCode == PostCode && !containsNoCase(text, "Content-Type:")) {
            text += Crlf;
            text += ContentTypeLine;
        }
    }

    if (cookies && !cookies->empty()) {
        text += Crlf;
        if (cookies->find("Cookie:") == std::string::npos)
            text += "Cookie: ";
        text += *cookies;
    }
    return headers;
}

std::string_view methodName(int methodCode)
{
    static constexpr std::array<std::string_view, 8> names{"GET",     "POST",   "HEAD",  "PUT",
                                                           "OPTIONS", "DELETE", "TRACE", "CONNECT"};
    if (methodCode < 0 || methodCode >= static_cast<int>(names.size()))
        return names[0];
    return names[static_cast<std::size_t>(methodCode)];
}

} // namespace tessaro::util
