#pragma once

#include "controls/ControlKind.h"
#include "controls/DesignedControl.h"
#include "controls/ControlState.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::controls {

/// The control states of a window kept in memory, for the front end without a
/// window and for tests. Every access takes one mutex, so workers and the
/// caller's thread may use it at the same time.
class HeadlessControlState final : public ControlState {
public:
    /// The main window's own controls in their designed states (without the
    /// card template; the front ends hold
    /// display::mainWindowWithCardTemplate()).
    HeadlessControlState();
    /// The given controls in the given states, in the given order; a name that
    /// repeats keeps its first entry.
    explicit HeadlessControlState(const std::vector<DesignedControl>& controls);

    HeadlessControlState(const HeadlessControlState&) = delete;
    HeadlessControlState& operator=(const HeadlessControlState&) = delete;

    /// The kind of a control; nothing for a name this state does not hold.
    std::optional<ControlKind> kind(std::string_view name) const;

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

private:
    struct Control {
        std::string name;
        ControlKind kind = ControlKind::Label;
        std::string text;
        bool checked = false;
        int selection = 0;
        std::vector<ReportRow> rows;
        std::uint64_t rowsVersion = 0; // counts the changes of rows
        int selectedRow = -1;
        bool visible = true;
        bool enabled = true;
        int left = 0;
    };

    // Callers hold mutex_.
    Control* find(std::string_view name);
    const Control* find(std::string_view name) const;
    // One field of a control under the lock, or `fallback` for an unknown name.
    template <typename T>
    T read(std::string_view name, T Control::*field, T fallback) const;
    // Applies a change to a control under the lock; an unknown name is ignored.
    template <typename Change>
    void change(std::string_view name, Change&& apply);

    mutable std::mutex mutex_;
    std::vector<Control> controls_;
    std::map<std::string, std::size_t, std::less<>> indexByName_;
};

} // namespace tessaro::controls
