#pragma once

#include "search/LocalClock.h"

#include <cstdint>
#include <string_view>

namespace tessaro::search {

/// Turns a deal site's update-time text into seconds since 1970-01-01 08:00:00
/// local time (see localSecondsFrom). Never fails: unusable text gives a
/// number all the same, usually 0.
///
/// Blanks at both ends (ASCII white space, U+3000) are dropped; then the first
/// rule that applies decides:
///  1. contains "-": a date with optional time. When the text holds no run of
///     exactly four digits (no year), the current year and "-" go in front;
///     a text with its own year is read as it stands.
///  2. contains "天前" / "小时前" / "分钟前": now minus N days / hours / minutes,
///     N being the digits at the start of the text before the marker (0 when
///     it starts with none).
///  3. contains "前天" / "昨天": now minus 2 days / 1 day; a time after it is
///     ignored.
///  4. contains ":": with "/" a date and time as it stands; otherwise today's
///     date ("2023-5-12 ") goes in front and the result is read.
///  5. contains ".": a date as it stands.
///  6. otherwise the digits at the start of the text, as seconds (0 when there
///     are none; a leading sign is not read, since "-" already went to rule 1).
///
/// A date with optional time is `YYYY<s>M<s>D[ H:M[:S[.fraction]]]`: a year of
/// exactly four digits; a separator <s> of "-", "/" or ".", the same both
/// times; month, day, hour, minute and second of one or two digits; one or
/// more blanks or a single "T" before the time; a fraction of a second is
/// dropped. The fields must name a real moment (no 02-30, no 24:00). Anything
/// else, a two-digit year or trailing words included, reads as 0.
///
/// `clock` is consulted at most once, and only by the rules that need now.
std::int64_t parseUpdateTime(std::string_view text, const LocalClock& clock);

/// parseUpdateTime on the system's local clock.
std::int64_t parseUpdateTime(std::string_view text);

} // namespace tessaro::search
