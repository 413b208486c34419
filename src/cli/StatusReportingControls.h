#pragma once

#include "app/ControlState.h"

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::cli {

/// The window's controls as the core sees them, passing every access through
/// to `inner`, and reporting each write of the status bar 状态条1 that
/// changes its text. The report runs on the writing thread, after the write.
class StatusReportingControls final : public app::ControlState {
public:
    using StatusReport = std::function<void(const std::string& statusText)>;

    /// `inner` must outlive this object.
    StatusReportingControls(app::ControlState& inner, StatusReport report);

    std::vector<std::string> controlNames() const override;
    bool hasControl(std::string_view name) const override;

    std::string text(std::string_view name) const override;
    void setText(std::string_view name, std::string_view text) override;

    bool isChecked(std::string_view name) const override;
    void setChecked(std::string_view name, bool checked) override;

    int selection(std::string_view name) const override;
    void setSelection(std::string_view name, int index) override;

    std::vector<app::ReportRow> rows(std::string_view name) const override;
    void appendRow(std::string_view name, const app::ReportRow& row) override;
    void clearRows(std::string_view name) override;

    bool isVisible(std::string_view name) const override;
    void setVisible(std::string_view name, bool visible) override;
    bool isEnabled(std::string_view name) const override;
    void setEnabled(std::string_view name, bool enabled) override;
    int left(std::string_view name) const override;
    void setLeft(std::string_view name, int x) override;

private:
    app::ControlState& inner_;
    StatusReport report_;
    std::mutex mutex_;
    std::string lastStatus_;
};

} // namespace tessaro::cli
