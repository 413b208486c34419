/*
 * Combines the cookies a caller sent with the Set-Cookie values of a reply. collectReplyCookies
 * pulls the name=value pairs out of a header block, and mergeCookies joins them with the caller's
 * cookies, reply values winning. The three ...ReplyCookies functions differ only in when they
 * merge and how they trim the collected text. Items are string_views into local storage strings,
 * which must outlive them.
 */
#include "util/http/CookieRules.h"

#include "util/text/AsciiText.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tessaro::util {

namespace {

constexpr std::string_view ItemSeparator = "; ";

// The pieces between separators; an empty text has none and a trailing
// separator adds no empty last piece.
std::vector<std::string_view> split(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        // Example: "a; b" split on "; " gives "a" and "b", while "a; " gives only "a".
        const auto end = text.find(separator, start);
        if (end == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + separator.size();
    }
    return pieces;
}

// A cookie text trimmed, with a blank after a final ";" so that its last item
// splits off, then cut into items.
std::vector<std::string_view> cookieItems(std::string_view text, std::string& storage)
{
    // `storage` owns the trimmed text that the returned views point into. Example: "a=1; b=2;"
    // becomes "a=1; b=2; " and splits into "a=1" and "b=2".
    storage = trimAscii(text);
    if (storage.ends_with(';'))
        storage += ' ';
    return split(storage, ItemSeparator);
}

std::string_view cookieName(std::string_view item)
{
    const auto eq = item.find('=');
    // An item without '=' is its own name, untrimmed.
    return eq == std::string_view::npos ? item : trimAscii(item.substr(0, eq));
}

std::string withoutTrailingSeparator(std::string text)
{
    if (text.ends_with(ItemSeparator))
        text.resize(text.size() - ItemSeparator.size());
    return text;
}

} // namespace

std::string collectReplyCookies(std::string_view headerBlock)
{
    constexpr std::string_view marker = "Set-Cookie:";
    std::string cookies;
    for (auto line : split(headerBlock, Crlf)) {
        const auto nameEnd = line.find(": ");
        // Matches the header name case-sensitively and needs a blank right after the colon.
        if (nameEnd == std::string_view::npos || line.substr(0, nameEnd) != "Set-Cookie")
            continue;
        // The line begins with "Set-Cookie: ", so what follows the name's colon
        // up to the first ";" (or the line's end) is the cookie.
        const auto value = line.substr(marker.size());
        cookies += trimAscii(value.substr(0, value.find(';')));
        // Every cookie, the last included, is followed by "; ", and each caller strips that tail.
        cookies += ItemSeparator;
    }
    return cookies;
}

std::string mergeCookies(std::string& cookies, std::string_view replyCookies)
{
    std::string callerStorage;
    std::string replyStorage;
    const auto callerItems = cookieItems(cookies, callerStorage);
    const auto replyItems = cookieItems(replyCookies, replyStorage);

    // Reply items come first, and a caller item is added only when no reply item has its name.
    // Example: caller "a=1; b=2" with reply "b=3; c=deleted" gives b=3, c=deleted, a=1.
    std::vector<std::string_view> items(replyItems.begin(), replyItems.end());
    for (auto item : callerItems) {
        const auto name = cookieName(item);
        const bool known = std::any_of(items.begin(), items.end(), [name](std::string_view other) {
            return cookieName(other) == name;
        });
        if (!known)
            items.push_back(item);
    }

    std::vector<std::string_view> kept;
    for (auto item : items) {
        // Items ending in "=deleted" are dropped, and exact duplicates keep only their first
        // occurrence, so the example above ends as "b=3; a=1".
        if (item.ends_with("=deleted"))
            continue;
        if (std::find(kept.begin(), kept.end(), item) != kept.end())
            continue;
        kept.push_back(item);
    }

    std::string merged;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            merged += ItemSeparator;
        merged += kept[i];
    }
    // The merged text is both written back to `cookies` and returned.
    cookies = merged;
    return merged;
}

CookieOutcome pageReplyCookies(std::string_view headerBlock, std::string_view callerCookies, bool merge)
{
    CookieOutcome outcome{std::string(callerCookies), withoutTrailingSeparator(collectReplyCookies(headerBlock))};
    // Merges only when the caller's cookies are non-empty. dataReplyCookies and basicReplyCookies
    // merge whenever a value was given, even an empty one.
    if (merge && !outcome.cookies.empty())
        outcome.replyCookies = mergeCookies(outcome.cookies, outcome.replyCookies);
    return outcome;
}

CookieOutcome dataReplyCookies(std::string_view headerBlock, const std::optional<std::string>& callerCookies,
                               bool merge)
{
    CookieOutcome outcome{callerCookies.value_or(std::string()),
                          withoutTrailingSeparator(collectReplyCookies(headerBlock))};
    if (merge && callerCookies)
        outcome.replyCookies = mergeCookies(outcome.cookies, outcome.replyCookies);
    return outcome;
}

CookieOutcome basicReplyCookies(std::string_view headerBlock, const std::optional<std::string>& callerCookies,
                                bool merge)
{
    CookieOutcome outcome{callerCookies.value_or(std::string()), {}};
    // A header block over BasicHeaderBlockLimit contributes no reply cookies at all, though
    // merging with the caller's cookies still runs.
    if (headerBlock.size() <= BasicHeaderBlockLimit) {
        outcome.replyCookies = collectReplyCookies(headerBlock);
        // Every collected cookie ends in "; ": the last two characters go.
        outcome.replyCookies.resize(outcome.replyCookies.size() >= 2 ? outcome.replyCookies.size() - 2 : 0);
    }
    if (merge && callerCookies)
        outcome.replyCookies = mergeCookies(outcome.cookies, outcome.replyCookies);
    return outcome;
}

} // namespace tessaro::util
