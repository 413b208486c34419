#include "cli/StatusReportingControls.h"

#include "controls/MainWindowControls.h"

#include <utility>

namespace tessaro::cli {

StatusReportingControls::StatusReportingControls(controls::ControlState& inner, StatusReport report)
    : ForwardingControlState(inner), report_(std::move(report)), lastStatus_(inner.text(controls::MainStatusBar))
{
}

void StatusReportingControls::setText(std::string_view name, std::string_view text)
{
    if (name != controls::MainStatusBar) {
        inner().setText(name, text);
        return;
    }
    // Held across the write and the report, so that workers writing at the
    // same moment report in the order their texts reached the status bar.
    std::lock_guard lock(mutex_);
    inner().setText(name, text);
    if (text == lastStatus_)
        return;
    lastStatus_ = std::string(text);
    if (report_)
        report_(lastStatus_);
}

} // namespace tessaro::cli
