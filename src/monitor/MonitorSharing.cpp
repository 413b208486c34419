#include "monitor/MonitorSharing.h"

#include "controls/MainWindowControls.h"
#include "monitor/BentPushTargets.h"
#include "monitor/MonitorAlert.h"
#include "monitor/MonitorLine.h"
#include "monitor/MonitorList.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::monitor {

namespace {

constexpr std::string_view CrLf = "\r\n";

void tellCopied(controls::UiDispatcher& ui)
{
    ui.messageBox(CopiedMessage, CopiedTitle, controls::MessageBoxButtons::Ok);
}

} // namespace

void copyMonitorEntry(controls::ControlState& controls, controls::UiDispatcher& ui)
{
    const int selected = controls.selectedRow(controls::MonitorReportList);
    const std::vector<MonitorEntry> entries = monitorEntries(controls);
    MonitorEntry entry;
    if (selected >= 0 && static_cast<std::size_t>(selected) < entries.size())
        entry = entries[static_cast<std::size_t>(selected)];
    ui.setClipboardText(monitorLine(entry));
    tellCopied(ui);
}

void copyAllMonitorEntries(controls::ControlState& controls, controls::UiDispatcher& ui)
{
    std::string text;
    for (const MonitorEntry& entry : monitorEntries(controls)) {
        text += monitorLine(entry);
        text += CrLf;
    }
    ui.setClipboardText(text);
    tellCopied(ui);
}

PasteOutcome pasteMonitorEntries(controls::ControlState& controls, controls::UiDispatcher& ui)
{
    PasteOutcome outcome;
    // The list is read once and kept in step with every row the paste writes,
    // with the first row of each (words, push target) found by a map: a
    // paste of n lines costs n steps, not n times the list.
    std::vector<controls::ReportRow> rows = controls.rows(controls::MonitorReportList);
    std::map<std::pair<std::string, std::string>, std::size_t> firstRow;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        MonitorEntry entry = MonitorEntry::fromRow(rows[i]);
        firstRow.try_emplace({std::move(entry.words), std::move(entry.pushTarget)}, i);
    }

    std::vector<std::string> refused;
    for (const std::string& line : monitorTextLines(ui.clipboardText())) {
        const std::optional<MonitorLineCells> cells = parseMonitorLine(line);
        if (!cells)
            continue;
        const std::string& words = (*cells)[0];
        const std::string& pushTarget = (*cells)[6];
        // A pasted target is not tested, so one that could reach another
        // address or key than its own is refused here, by its rule's words.
        if (isBentPushTarget(pushTarget)) {
            refused.push_back(words);
            continue;
        }

        // An earlier line may have added the row this one updates.
        const auto found = firstRow.find({words, pushTarget});
        controls::ReportRow row;
        if (found != firstRow.end()) {
            row = rows[found->second];
        } else {
            // Unticked, so a monitoring pass leaves it alone until the user
            // ticks it; numbered at the next add or delete.
            row.stateImage = 0;
        }
        if (row.cells.size() < MonitorColumnCount)
            row.cells.resize(MonitorColumnCount);
        for (std::size_t k = 0; k < cells->size(); ++k)
            row.cells[static_cast<std::size_t>(WordsColumn) + k] = (*cells)[k];

        if (found != firstRow.end()) {
            controls.replaceRow(controls::MonitorReportList, static_cast<int>(found->second), row);
            rows[found->second] = std::move(row);
            ++outcome.updated;
        } else {
            controls.appendRow(controls::MonitorReportList, row);
            firstRow.emplace(std::make_pair(words, pushTarget), rows.size());
            rows.push_back(std::move(row));
            ++outcome.appended;
        }
    }
    outcome.refused = static_cast<int>(refused.size());
    std::string message(PasteDoneMessage);
    if (!refused.empty())
        message += "\r\n" + refusedPasteMessage(refused);
    ui.messageBox(message, "", controls::MessageBoxButtons::Ok);
    return outcome;
}

} // namespace tessaro::monitor
