#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// ASCII-only helpers for protocol text (header names, labels, schemes). They
// touch bytes below 0x80 only, so they never change or split a UTF-8
// character.
namespace tessaro::util {

inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

/// `text` with the ASCII letters in lower case.
std::string lowerAscii(std::string_view text);

/// Equality with ASCII letters compared without regard to case.
bool equalNoCase(std::string_view a, std::string_view b);

/// The first position at or after `from` where `key` occurs in `text`, ASCII
/// letters compared without regard to case; npos when it does not occur.
std::size_t findNoCase(std::string_view text, std::string_view key, std::size_t from = 0);

inline bool containsNoCase(std::string_view text, std::string_view key)
{
    return findNoCase(text, key) != std::string_view::npos;
}

/// `text` without blanks, tabs, CR and LF at both ends.
std::string_view trimAscii(std::string_view text);

} // namespace tessaro::util
