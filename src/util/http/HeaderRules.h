#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How each request operation builds the header lines it sends from the
// caller's extra headers: default lines, name normalisation, the Cookie line.
namespace tessaro::util {

using HeaderLine = std::pair<std::string, std::string>; // name, value

/// Rebuilds each "name: value" line with the first letter of the name and of
/// each "-"-separated part upper-cased (ASCII only); lines without ":" are
/// dropped; lines are joined with CR LF, none after the last.
std::string normalizeHeaderNames(std::string_view headerText);

/// Splits a header text at CR LF into (name, value) lines: split at the first
/// ":", both trimmed; empty lines, lines without ":" and lines with an empty
/// name are skipped.
std::vector<HeaderLine> splitHeaderLines(std::string_view headerText);

/// fetchPage's header text: extraHeaders + CR LF, the missing default lines
/// (each + CR LF) when `completeHeaders`, normalised when `normalizeNames`,
/// whole "Connection: keep-alive" lines removed (case matters) when the first
/// Connection line has that value, then CR LF + the Cookie line + CR LF when
/// `cookies` is non-empty. The text may hold empty lines; they carry no header.
std::string composePageHeaders(std::string_view extraHeaders, int methodCode, bool completeHeaders,
                               bool normalizeNames, std::string_view cookies);

struct DataHeaders {
    std::vector<HeaderLine> lines;      // in sending order
    std::optional<std::string> cookies; // the caller's cookie text with "Cookie:" removed
};

/// fetchData's header lines: extraHeaders, the missing default lines (each
/// CR LF + line; Referer names `url`), normalisation; the Cookie header when the
/// caller passed `cookies` (even empty: then it is a Cookie header with an empty
/// value), then the lines of the header text as splitHeaderLines gives them,
/// without a "Connection: keep-alive" line (case matters). Each line sets its
/// header: a name already set (any case) takes the later value in its place.
DataHeaders composeDataHeaders(std::string_view extraHeaders, std::string_view url, int methodCode,
                               bool completeHeaders, bool normalizeNames, const std::optional<std::string>& cookies);

struct BasicHeaders {
    std::string userAgent;  // the session's User-Agent
    std::string headerText; // the block sent with the request
};

/// fetchBasic's session User-Agent and header block (Referer names `url`). The
/// block may begin with CR LF (a Cookie line with no other line); the
/// transport sends its non-empty lines.
BasicHeaders composeBasicHeaders(std::string_view extraHeaders, std::string_view url, int methodCode,
                                 bool completeHeaders, bool normalizeNames, const std::optional<std::string>& cookies);

/// The request method name for a method code; codes outside 0..7 give "GET".
std::string_view methodName(int methodCode);

} // namespace tessaro::util
