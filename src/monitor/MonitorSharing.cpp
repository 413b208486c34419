#include "monitor/MonitorSharing.h"

#include "app/MainWindowControls.h"
#include "monitor/MonitorLine.h"
#include "monitor/MonitorList.h"

#include <string>
#include <vector>

namespace tessaro::monitor {

namespace {

constexpr std::string_view CrLf = "\r\n";

void tellCopied(app::UiDispatcher& ui)
{
    ui.messageBox(CopiedMessage, CopiedTitle, app::MessageBoxButtons::Ok);
}

} // namespace

void copyMonitorEntry(app::ControlState& controls, app::UiDispatcher& ui)
{
    const int selected = controls.selectedRow(app::MonitorReportList);
    const std::vector<MonitorEntry> entries = monitorEntries(controls);
    MonitorEntry entry;
    if (selected >= 0 && static_cast<std::size_t>(selected) < entries.size())
        entry = entries[static_cast<std::size_t>(selected)];
    ui.setClipboardText(monitorLine(entry));
    tellCopied(ui);
}

void copyAllMonitorEntries(app::ControlState& controls, app::UiDispatcher& ui)
{
    std::string text;
    for (const MonitorEntry& entry : monitorEntries(controls)) {
        text += monitorLine(entry);
        text += CrLf;
    }
    ui.setClipboardText(text);
    tellCopied(ui);
}

PasteOutcome pasteMonitorEntries(app::ControlState& controls, app::UiDispatcher& ui)
{
    PasteOutcome outcome;
    for (const std::string& line : monitorTextLines(ui.clipboardText())) {
        const std::optional<MonitorLineCells> cells = parseMonitorLine(line);
        if (!cells)
            continue;
        const std::string& words = (*cells)[0];
        const std::string& pushTarget = (*cells)[6];

        // Read afresh for every line: an earlier line may have added the row
        // this one updates.
        const std::vector<app::ReportRow> rows = controls.rows(app::MonitorReportList);
        int target = -1;
        for (std::size_t i = 0; i < rows.size() && target < 0; ++i) {
            const MonitorEntry entry = MonitorEntry::fromRow(rows[i]);
            if (entry.words == words && entry.pushTarget == pushTarget)
                target = static_cast<int>(i);
        }

        app::ReportRow row;
        if (target >= 0) {
            row = rows[static_cast<std::size_t>(target)];
        } else {
            // Unticked, so a monitoring pass leaves it alone until the user
            // ticks it; numbered at the next add or delete.
            row.stateImage = 0;
        }
        if (row.cells.size() < MonitorColumnCount)
            row.cells.resize(MonitorColumnCount);
        for (std::size_t k = 0; k < cells->size(); ++k)
            row.cells[static_cast<std::size_t>(WordsColumn) + k] = (*cells)[k];

        if (target >= 0) {
            controls.replaceRow(app::MonitorReportList, target, row);
            ++outcome.updated;
        } else {
            controls.appendRow(app::MonitorReportList, row);
            ++outcome.appended;
        }
    }
    ui.messageBox(PasteDoneMessage, "", app::MessageBoxButtons::Ok);
    return outcome;
}

} // namespace tessaro::monitor
