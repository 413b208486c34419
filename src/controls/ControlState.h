#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::controls {

/// One row of a report list: its state image (the tick state of a list with
/// check boxes) and its cell texts, one per column.
struct ReportRow {
    int stateImage = 0;
    std::vector<std::string> cells;

    friend bool operator==(const ReportRow&, const ReportRow&) = default;
};

/// The state of the main window's controls, addressed by their designed names
/// (编辑框搜索词, 选择框淘宝, 超级列表框2, 状态条1 …). The core reads and writes
/// controls only through this interface: the desktop implementation maps names
/// to widgets and runs each access on the UI thread; the headless one keeps
/// the states in memory. Every access is safe from any thread.
///
/// An access to a name the implementation does not hold does nothing and
/// reads as empty text, false, 0 or no rows.
class ControlState {
public:
    virtual ~ControlState() = default;

    /// Every control's name, in the window's own control order.
    virtual std::vector<std::string> controlNames() const = 0;
    virtual bool hasControl(std::string_view name) const = 0;

    /// The text of an edit box, the caption of a label, button or check box,
    /// or the text of the status bar. Line breaks inside a text are CR LF, as
    /// the stored and shared texts carry them.
    virtual std::string text(std::string_view name) const = 0;
    virtual void setText(std::string_view name, std::string_view text) = 0;

    /// The tick of a check box or radio button.
    virtual bool isChecked(std::string_view name) const = 0;
    virtual void setChecked(std::string_view name, bool checked) = 0;

    /// The selected index of a combo box.
    virtual int selection(std::string_view name) const = 0;
    virtual void setSelection(std::string_view name, int index) = 0;

    /// The rows of a report list.
    virtual std::vector<ReportRow> rows(std::string_view name) const = 0;
    virtual void appendRow(std::string_view name, const ReportRow& row) = 0;
    virtual void clearRows(std::string_view name) = 0;
    /// Replaces the cells and the state image of row `index` (0-based); a
    /// row shorter than the list's columns leaves the rest of them empty. An
    /// index outside the list does nothing.
    virtual void replaceRow(std::string_view name, int index, const ReportRow& row) = 0;
    /// Removes row `index`; an index outside the list does nothing.
    virtual void removeRow(std::string_view name, int index) = 0;
    /// A number that changes whenever the rows of a report list change (a
    /// row added, removed or rewritten, its tick included), so a reader that
    /// keeps a copy of the rows reads them again only when it has moved.
    /// None when the implementation cannot tell: read the rows every time.
    virtual std::optional<std::uint64_t> rowsVersion(std::string_view name) const
    {
        (void)name;
        return std::nullopt;
    }
    /// The index of the selected row of a report list; -1 when no row is
    /// selected.
    virtual int selectedRow(std::string_view name) const = 0;
    /// Selects row `index` as a click would; -1 or an index outside the list
    /// clears the selection.
    virtual void setSelectedRow(std::string_view name, int index) = 0;

    virtual bool isVisible(std::string_view name) const = 0;
    virtual void setVisible(std::string_view name, bool visible) = 0;
    virtual bool isEnabled(std::string_view name) const = 0;
    virtual void setEnabled(std::string_view name, bool enabled) = 0;
    /// The left position in pixels within the control's parent.
    virtual int left(std::string_view name) const = 0;
    virtual void setLeft(std::string_view name, int x) = 0;
};

} // namespace tessaro::controls
