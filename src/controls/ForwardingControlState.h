#pragma once

#include "controls/ControlState.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessaro::controls {

/// A control state that passes every access through to another one. A state
/// that watches or changes a few calls (reporting the status bar, recording
/// what was read) derives from it and overrides only those; the rest reach
/// `inner` unchanged.
class ForwardingControlState : public ControlState {
public:
    /// `inner` must outlive this object.
    explicit ForwardingControlState(ControlState& inner) : inner_(inner) {}

    std::vector<std::string> controlNames() const override;
    bool hasControl(std::string_view name) const override;

    std::string text(std::string_view name) const override;
    void setText(std::string_view name, std::string_view text) override;

    bool isChecked(std::string_view name) const override;
    void setChecked(std::string_view name, bool checked) override;

    int selection(std::string_view name) const override;
    void setSelection(std::string_view name, int index) override;

    std::vector<ReportRow> rows(std::string_view name) const override;
    void appendRow(std::string_view name, const ReportRow& row) override;
    void clearRows(std::string_view name) override;
    void replaceRow(std::string_view name, int index, const ReportRow& row) override;
    void removeRow(std::string_view name, int index) override;
    std::optional<std::uint64_t> rowsVersion(std::string_view name) const override;
    int selectedRow(std::string_view name) const override;
    void setSelectedRow(std::string_view name, int index) override;

    bool isVisible(std::string_view name) const override;
    void setVisible(std::string_view name, bool visible) override;
    bool isEnabled(std::string_view name) const override;
    void setEnabled(std::string_view name, bool enabled) override;
    int left(std::string_view name) const override;
    void setLeft(std::string_view name, int x) override;

protected:
    ControlState& inner() const { return inner_; }

private:
    ControlState& inner_;
};

} // namespace tessaro::controls
