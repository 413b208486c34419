/*
 * Keeps every control's state in a vector built once from a designed control table, with a name
 * index for lookups. Each public access goes through read or change. These take the single mutex,
 * find the control by name, and either copy one field out or apply a change in place. Unknown
 * names fall back to empty values or are ignored. Row edits bump a per-control counter that
 * rowsVersion reports, and the selected row follows removals and clears.
 */
#include "controls/HeadlessControlState.h"

#include "controls/MainWindowControls.h"

namespace tessaro::controls {

namespace {

bool holdsRow(const std::vector<ReportRow>& rows, int index)
{
    // The sign is tested first, so the cast to size_t only ever sees a non-negative index.
    return index >= 0 && static_cast<std::size_t>(index) < rows.size();
}

} // namespace

HeadlessControlState::HeadlessControlState() : HeadlessControlState(mainWindowControls())
{
}

HeadlessControlState::HeadlessControlState(const std::vector<DesignedControl>& controls)
{
    controls_.reserve(controls.size());
    for (const DesignedControl& designed : controls) {
        // A repeated name keeps its first entry, and the later one is dropped rather than merged.
        if (indexByName_.contains(designed.name))
            continue;
        // The index is taken before push_back, so it is the new control's position. controls_
        // never changes size after construction, so these indices stay valid.
        indexByName_.emplace(designed.name, controls_.size());
        Control control;
        // Only name, kind, text, visibility, enablement and left are kept; parent, top, width,
        // height and linkLabel are not.
        control.name = designed.name;
        control.kind = designed.kind;
        control.text = designed.text;
        control.visible = designed.visible;
        control.enabled = designed.enabled;
        control.left = designed.left;
        controls_.push_back(std::move(control));
    }
}

HeadlessControlState::Control* HeadlessControlState::find(std::string_view name)
{
    // indexByName_ compares with std::less<>, so a string_view finds its entry without building a
    // std::string.
    auto it = indexByName_.find(name);
    return it == indexByName_.end() ? nullptr : &controls_[it->second];
}

const HeadlessControlState::Control* HeadlessControlState::find(std::string_view name) const
{
    auto it = indexByName_.find(name);
    return it == indexByName_.end() ? nullptr : &controls_[it->second];
}

std::optional<ControlKind> HeadlessControlState::kind(std::string_view name) const
{
    std::lock_guard lock(mutex_);
    const Control* control = find(name);
    if (!control)
        return std::nullopt;
    return control->kind;
}

std::vector<std::string> HeadlessControlState::controlNames() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    names.reserve(controls_.size());
    for (const Control& control : controls_)
        names.push_back(control.name);
    return names;
}

bool HeadlessControlState::hasControl(std::string_view name) const
{
    std::lock_guard lock(mutex_);
    return find(name) != nullptr;
}

template <typename T>
T HeadlessControlState::read(std::string_view name, T Control::*field, T fallback) const
{
    std::lock_guard lock(mutex_);
    const Control* control = find(name);
    // The field is copied out while the lock is held, so the caller gets a snapshot, not a
    // reference into shared state.
    return control ? control->*field : fallback;
}

template <typename Change>
void HeadlessControlState::change(std::string_view name, Change&& apply)
{
    std::lock_guard lock(mutex_);
    // apply runs under the lock, so a change of several steps, such as a removal and its selection
    // update, is seen all at once.
    if (Control* control = find(name))
        apply(*control);
}

std::string HeadlessControlState::text(std::string_view name) const
{
    return read(name, &Control::text, std::string());
}

void HeadlessControlState::setText(std::string_view name, std::string_view text)
{
    change(name, [text](Control& control) { control.text = text; });
}

bool HeadlessControlState::isChecked(std::string_view name) const
{
    return read(name, &Control::checked, false);
}

void HeadlessControlState::setChecked(std::string_view name, bool checked)
{
    change(name, [checked](Control& control) { control.checked = checked; });
}

int HeadlessControlState::selection(std::string_view name) const
{
    return read(name, &Control::selection, 0);
}

void HeadlessControlState::setSelection(std::string_view name, int index)
{
    change(name, [index](Control& control) { control.selection = index; });
}

std::vector<ReportRow> HeadlessControlState::rows(std::string_view name) const
{
    return read(name, &Control::rows, std::vector<ReportRow>());
}

void HeadlessControlState::appendRow(std::string_view name, const ReportRow& row)
{
    change(name, [&row](Control& control) {
        control.rows.push_back(row);
        ++control.rowsVersion;
    });
}

void HeadlessControlState::clearRows(std::string_view name)
{
    change(name, [](Control& control) {
        control.rows.clear();
        ++control.rowsVersion;
        // No row is left, so the selection is cleared too.
        control.selectedRow = -1;
    });
}

void HeadlessControlState::replaceRow(std::string_view name, int index, const ReportRow& row)
{
    change(name, [index, &row](Control& control) {
        if (holdsRow(control.rows, index))
            control.rows[static_cast<std::size_t>(index)] = row;
        ++control.rowsVersion;
    });
}

void HeadlessControlState::removeRow(std::string_view name, int index)
{
    change(name, [index](Control& control) {
        if (!holdsRow(control.rows, index))
            return;
        // With row 3 selected, removing row 1 moves the selection to 2, and removing row 3 clears
        // it to -1.
        control.rows.erase(control.rows.begin() + index);
        ++control.rowsVersion;
        // The selection stays on its row: gone with it, or one place up.
        if (control.selectedRow == index)
            control.selectedRow = -1;
        else if (control.selectedRow > index)
            --control.selectedRow;
    });
}

std::optional<std::uint64_t> HeadlessControlState::rowsVersion(std::string_view name) const
{
    // A known control always reports a number, so readers can keep a copy of its rows; an unknown
    // name reads 0.
    return read(name, &Control::rowsVersion, std::uint64_t{0});
}

int HeadlessControlState::selectedRow(std::string_view name) const
{
    return read(name, &Control::selectedRow, -1);
}

void HeadlessControlState::setSelectedRow(std::string_view name, int index)
{
    // An index outside the current rows, -1 included, clears the selection instead of storing an
    // index that has no row.
    change(name, [index](Control& control) { control.selectedRow = holdsRow(control.rows, index) ? index : -1; });
}

bool HeadlessControlState::isVisible(std::string_view name) const
{
    // Unknown names read as hidden and disabled, although a designed control defaults to visible
    // and enabled.
    return read(name, &Control::visible, false);
}

void HeadlessControlState::setVisible(std::string_view name, bool visible)
{
    change(name, [visible](Control& control) { control.visible = visible; });
}

bool HeadlessControlState::isEnabled(std::string_view name) const
{
    return read(name, &Control::enabled, false);
}

void HeadlessControlState::setEnabled(std::string_view name, bool enabled)
{
    change(name, [enabled](Control& control) { control.enabled = enabled; });
}

int HeadlessControlState::left(std::string_view name) const
{
    return read(name, &Control::left, 0);
}

void HeadlessControlState::setLeft(std::string_view name, int x)
{
    change(name, [x](Control& control) { control.left = x; });
}

} // namespace tessaro::controls
