#include "cli/StatusReportingControls.h"

#include <utility>

namespace tessaro::cli {

namespace {

constexpr std::string_view StatusBar = "状态条1";

} // namespace

StatusReportingControls::StatusReportingControls(app::ControlState& inner, StatusReport report)
    : inner_(inner), report_(std::move(report)), lastStatus_(inner.text(StatusBar))
{
}

std::vector<std::string> StatusReportingControls::controlNames() const
{
    return inner_.controlNames();
}

bool StatusReportingControls::hasControl(std::string_view name) const
{
    return inner_.hasControl(name);
}

std::string StatusReportingControls::text(std::string_view name) const
{
    return inner_.text(name);
}

void StatusReportingControls::setText(std::string_view name, std::string_view text)
{
    if (name != StatusBar) {
        inner_.setText(name, text);
        return;
    }
    // Held across the write and the report, so that workers writing at the
    // same moment report in the order their texts reached the status bar.
    std::lock_guard lock(mutex_);
    inner_.setText(name, text);
    if (text == lastStatus_)
        return;
    lastStatus_ = std::string(text);
    if (report_)
        report_(lastStatus_);
}

bool StatusReportingControls::isChecked(std::string_view name) const
{
    return inner_.isChecked(name);
}

void StatusReportingControls::setChecked(std::string_view name, bool checked)
{
    inner_.setChecked(name, checked);
}

int StatusReportingControls::selection(std::string_view name) const
{
    return inner_.selection(name);
}

void StatusReportingControls::setSelection(std::string_view name, int index)
{
    inner_.setSelection(name, index);
}

std::vector<app::ReportRow> StatusReportingControls::rows(std::string_view name) const
{
    return inner_.rows(name);
}

void StatusReportingControls::appendRow(std::string_view name, const app::ReportRow& row)
{
    inner_.appendRow(name, row);
}

void StatusReportingControls::clearRows(std::string_view name)
{
    inner_.clearRows(name);
}

bool StatusReportingControls::isVisible(std::string_view name) const
{
    return inner_.isVisible(name);
}

void StatusReportingControls::setVisible(std::string_view name, bool visible)
{
    inner_.setVisible(name, visible);
}

bool StatusReportingControls::isEnabled(std::string_view name) const
{
    return inner_.isEnabled(name);
}

void StatusReportingControls::setEnabled(std::string_view name, bool enabled)
{
    inner_.setEnabled(name, enabled);
}

int StatusReportingControls::left(std::string_view name) const
{
    return inner_.left(name);
}

void StatusReportingControls::setLeft(std::string_view name, int x)
{
    inner_.setLeft(name, x);
}

} // namespace tessaro::cli
