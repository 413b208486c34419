#pragma once

#include <string>
#include <string_view>

namespace tessaro::util {

/// `text` with its HTML character references replaced by the characters they
/// stand for: numeric ones ("&#20013;", "&#x4E2D;") and the named ones pages
/// use in titles, prices and links ("&amp;", "&lt;", "&gt;", "&quot;",
/// "&apos;", "&nbsp;", "&yen;", "&hellip;", …). A reference needs its closing
/// ";". A numeric reference to no character (0, a surrogate, past U+10FFFF)
/// gives U+FFFD; an unknown name stays as it stands. Run it once on text cut
/// out of a page: "&amp;amp;" becomes "&amp;", not "&".
std::string decodeCharacterReferences(std::string_view text);

/// `text` made safe to stand in HTML as text: "&", "<", ">", '"' and "'"
/// become character references; everything else stays.
std::string escapeHtml(std::string_view text);

} // namespace tessaro::util
