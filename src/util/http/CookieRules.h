#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Cookies travel only as text in the callers' arguments: what a reply sets is
// collected from its header block and may be merged with what was sent.
namespace tessaro::util {

/// The cookies a header block sets: for every line named exactly "Set-Cookie",
/// the name=value part, each followed by "; ".
std::string collectReplyCookies(std::string_view headerBlock);

/// Merges the caller's cookies with the reply's: the reply's items first, then
/// the caller's whose name is not yet there; items ending in "=deleted" and
/// exact repeats dropped; joined with "; ". The result is also written back
/// into `cookies`.
std::string mergeCookies(std::string& cookies, std::string_view replyCookies);

/// The size of fetchBasic's header buffer: a longer header block is neither
/// returned nor searched for cookies.
inline constexpr std::size_t BasicHeaderBlockLimit = 5000;

struct CookieOutcome {
    std::string cookies; // the caller's variable afterwards
    std::string replyCookies;
};

/// Reply cookies of fetchPage: merged when `merge` and `callerCookies` is non-empty.
CookieOutcome pageReplyCookies(std::string_view headerBlock, std::string_view callerCookies, bool merge);

/// Reply cookies of fetchData: merged when `merge` and the caller passed cookies
/// (pass the cookie text as composeDataHeaders left it, "Cookie:" removed).
CookieOutcome dataReplyCookies(std::string_view headerBlock, const std::optional<std::string>& callerCookies,
                               bool merge);

/// Reply cookies of fetchBasic: none from a header block longer than
/// BasicHeaderBlockLimit; the last two characters of the collected text
/// dropped; merged when `merge` and the caller passed cookies.
CookieOutcome basicReplyCookies(std::string_view headerBlock, const std::optional<std::string>& callerCookies,
                                bool merge);

} // namespace tessaro::util
