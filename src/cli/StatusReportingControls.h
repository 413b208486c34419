#pragma once

#include "controls/ForwardingControlState.h"

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace tessaro::cli {

/// The window's controls as the core sees them, passing every access through
/// to `inner`, and reporting each write of the status bar 状态条1 that
/// changes its text. The report runs on the writing thread, after the write.
class StatusReportingControls final : public controls::ForwardingControlState {
public:
    using StatusReport = std::function<void(const std::string& statusText)>;

    /// `inner` must outlive this object.
    StatusReportingControls(controls::ControlState& inner, StatusReport report);

    void setText(std::string_view name, std::string_view text) override;

private:
    StatusReport report_;
    std::mutex mutex_;
    std::string lastStatus_;
};

} // namespace tessaro::cli
