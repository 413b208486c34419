#pragma once

#include "util/text/Bytes.h"

#include <cstddef>
#include <string>
#include <string_view>

// Conversions between program text (UTF-8), UTF-16LE, GB18030 and the
// charsets that web pages declare. Conversions never throw and never fail the
// caller: an invalid sequence becomes U+FFFD (or the target's default
// character where U+FFFD has no form).
namespace tessaro::util {

/// Code pages accepted by fromUtf16.
inline constexpr int CodePageGbk = 936; // gives program text, see fromUtf16
inline constexpr int CodePageUtf8 = 65001;
inline constexpr int CodePageGb18030 = 54936;

/// Marks convertCharset's target as program text rather than a named charset.
inline constexpr std::string_view ProgramText{};

/// True when `bytes` is well-formed UTF-8 (no overlongs, no surrogates).
bool isValidUtf8(std::string_view bytes);

/// `bytes` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

/// Bytes of unknown encoding taken as program text: as UTF-8 when valid,
/// otherwise decoded from GB18030.
std::string bytesToText(std::string_view bytes);

/// Program text as GB18030 bytes (byte-identical to GBK for every GBK character).
Bytes toGb18030(std::string_view text);

/// GB18030 (or GBK, or GB2312) bytes as program text.
std::string fromGb18030(std::string_view bytes);

/// UTF-16LE bytes of a program text, ending with one zero code unit unless
/// `dropTerminator`; an empty text gives empty bytes.
Bytes toUtf16(std::string_view text, bool dropTerminator = false);

/// UTF-16LE bytes in the given code page, without terminator; the input ends
/// at its first zero code unit. Code page 936 (the default) gives program
/// text; 65001 UTF-8; 54936 GB18030; any other number n is the charset
/// "CP<n>" (or iconv's name for it), and program text when iconv does not know it.
/// Characters without a form become "?".
Bytes fromUtf16(std::string_view utf16le, int codePage = CodePageGbk);

/// UTF-8 bytes of a program text (valid UTF-8 whatever the input).
Bytes toUtf8Bytes(std::string_view text);

/// UTF-8 bytes as program text.
std::string utf8ToText(std::string_view bytes);

/// Appends code point `c` to `out` in UTF-8 (one to four bytes). The caller
/// passes a valid code point; surrogates and values above U+10FFFF are its
/// business.
void appendUtf8(std::string& out, char32_t c);

/// Reads `bytes` in the charset labelled `from` and returns them encoded in the
/// charset labelled `to`, dropping the first `skipOutputBytes` bytes of the
/// output. Labels are those pages declare (utf-8, gbk, gb2312, x-gbk, gb18030,
/// big5, iso-8859-1, windows-1252 …), compared without regard to case; gbk,
/// gb2312 and x-gbk read as GB18030. An empty `to` (ProgramText, the default)
/// means program text. An unknown `from` label reads the bytes as bytesToText
/// does; an unknown `to` label gives program text.
Bytes convertCharset(std::string_view bytes, std::string_view from = "UTF-8", std::string_view to = ProgramText,
                     std::size_t skipOutputBytes = 0);

} // namespace tessaro::util
