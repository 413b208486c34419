#pragma once

#include "monitor/MonitorEntry.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::monitor {

/// The separator of the cells of a MonitorLine.
inline constexpr std::string_view MonitorLineSeparator = "<>";

/// The cells a MonitorLine carries: words, filter words, lowest and highest
/// price, sites, shops and push target.
using MonitorLineCells = std::array<std::string, 7>;

/// The MonitorLine of a rule, the text form in which rules are shared:
/// cells 1 to 7 joined by "<>", without escaping and without a line end.
/// The row number and the tick are not part of it.
std::string monitorLine(const MonitorEntry& entry);

/// The cells of one line, or nothing when it is no rule. The line is split
/// at every "<>"; empty parts before and between separators count, an empty
/// part after the last one does not (so a line whose last cell is empty
/// has six parts), and a line must give exactly seven parts.
///
/// A line is also refused when a cell holds a marker of the list's stored
/// form ("|-|", "#主换行符#", "#子换行符#") or a zero byte: stored, such a cell
/// would come back at the next start split into other cells or rows.
std::optional<MonitorLineCells> parseMonitorLine(std::string_view line);

/// Whether a text holds a marker of the list's stored form ("|-|",
/// "#主换行符#", "#子换行符#") or a zero byte: a rule cell holding one would
/// come back at the next start as other cells or rows.
bool holdsStoredFormMarker(std::string_view text);

/// Shared text cut into its lines: at every CR LF, and also at a lone LF
/// or CR (text that passed through an editor or mail program that changed
/// the line ends). No line holds a line break.
std::vector<std::string> monitorTextLines(std::string_view text);

} // namespace tessaro::monitor
