/*
 * Converts rules to and from the shared "<>"-joined line form and refuses lines whose cells would
 * break the stored list. It also cuts pasted text into lines. holdsStoredFormMarker is the check
 * that both parseMonitorLine and the editor's input check use.
 */
#include "monitor/MonitorLine.h"

#include "util/text/TextCutting.h"

namespace tessaro::monitor {

namespace {

// Texts the list's stored form gives a meaning of its own (see ConfigStore).
constexpr std::string_view StoredFormMarkers[] = {"|-|", "#主换行符#", "#子换行符#", std::string_view("\0", 1)};

} // namespace

bool holdsStoredFormMarker(std::string_view text)
{
    // The zero-byte marker is built with an explicit length of 1: a "\0" literal read as a C
    // string would give an empty view, and an empty view is found in every text.
    for (std::string_view marker : StoredFormMarkers)
        if (text.find(marker) != std::string_view::npos)
            return true;
    return false;
}

std::string monitorLine(const MonitorEntry& entry)
{
    std::string line;
    for (const std::string* cell : {&entry.words, &entry.excludeWords, &entry.minPrice, &entry.maxPrice, &entry.sites,
                                    &entry.shops, &entry.pushTarget}) {
        // A separator goes before every cell but the first, so seven cells give six "<>": words "a
        // b", push target "电脑端提醒" and the rest empty give "a b<><><><><><>电脑端提醒".
        if (cell != &entry.words)
            line += MonitorLineSeparator;
        line += *cell;
    }
    return line;
}

std::optional<MonitorLineCells> parseMonitorLine(std::string_view line)
{
    // splitText keeps empty pieces between separators and adds none after a
    // trailing one: the rule of the shared form.
    const std::vector<std::string> parts = util::splitText(line, MonitorLineSeparator);
    MonitorLineCells cells;
    // Too few or too many parts means the line is not a rule; no partial cells are returned.
    if (parts.size() != cells.size())
        return std::nullopt;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (holdsStoredFormMarker(parts[i]))
            return std::nullopt;
        cells[i] = parts[i];
    }
    return cells;
}

std::vector<std::string> monitorTextLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        // A CR directly followed by LF counts as one break. For example, "a\r\nb\nc" gives "a",
        // "b", "c", and "a\n\nb" keeps the empty middle line; a break at the very end adds no
        // empty line.
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

} // namespace tessaro::monitor
