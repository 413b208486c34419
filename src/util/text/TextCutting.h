#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Cutting pieces out of HTML and service replies by text markers.
// All texts are program text (UTF-8); searches are byte-exact, and since a
// UTF-8 character never contains another character's bytes, a match never
// starts inside a character.
namespace tessaro::util {

/// `marker` with every "#引号" written as the double quote it stands for.
std::string expandQuoteMarker(std::string_view marker);

/// Whether `part` occurs in `text` (byte-exact; an empty part always does).
inline bool containsText(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

/// The text between the first occurrence of `start` (searched from the 1-based
/// `startPosition`) and the first occurrence of `end` after it; empty when
/// either is missing (an empty marker never occurs). Every "#引号" in both
/// markers stands for a double quote. With `ignoreCase`, ASCII letters compare
/// without regard to case.
std::string textBetween(std::string_view text, std::string_view start, std::string_view end,
                        std::size_t startPosition = 1, bool ignoreCase = false);

/// The text before the first occurrence of `marker` (before the last one with
/// `last`); empty when `marker` does not occur or is empty.
std::string textLeftOf(std::string_view text, std::string_view marker, bool last = false);

/// The text after the last occurrence of `marker` (after the first one with
/// `first`); empty when `marker` does not occur or is empty.
std::string textRightOf(std::string_view text, std::string_view marker, bool first = false);

/// The pieces between separators, in order. An empty text gives no piece;
/// empty pieces between adjacent separators remain; a trailing separator adds
/// no empty last piece. An empty separator gives the whole text as one piece.
std::vector<std::string> splitText(std::string_view text, std::string_view separator);

/// The text without half-width blanks (U+0020) and full-width blanks (U+3000);
/// tabs and line breaks stay.
std::string removeBlanks(std::string_view text);

} // namespace tessaro::util
