#pragma once

#include <string>
#include <string_view>

namespace tessaro::util {

// The iconv name for a charset label as pages and callers write it
// ("utf-8", "GBK", "x-gbk", "Shift_JIS" …), compared without regard to case
// and surrounding blanks. Labels browsers read as a wider charset map to it
// (the GB family to GB18030, Big5 to Big5-HKSCS, Latin-1 to windows-1252,
// Shift_JIS to windows-31j, EUC-KR to code page 949); any other label is
// handed to iconv as it stands. Empty when the label is empty or holds
// characters no charset name has (so "//IGNORE"-style suffixes never reach
// iconv).
std::string iconvNameForLabel(std::string_view label);

// The iconv names that have their own code paths.
inline constexpr std::string_view Utf8Name = "UTF-8";
inline constexpr std::string_view Gb18030Name = "GB18030";

// The iconv name for a Windows code page number ("CP<n>" unless iconv knows
// the code page by another name).
std::string iconvNameForCodePage(int codePage);

} // namespace tessaro::util
