#include "cli/StatusReportingControls.h"

#include <utility>

namespace tessaro::cli {

namespace {

constexpr std::string_view StatusBar = "状态条1";

} // namespace

StatusReportingControls::StatusReportingControls(app::ControlState& inner, StatusReport report)
    : ForwardingControlState(inner), report_(std::move(report)), lastStatus_(inner.text(StatusBar))
{
}

void StatusReportingControls::setText(std::string_view name, std::string_view text)
{
    if (name != StatusBar) {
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
