/*
 * Passes each ControlState call straight to the wrapped state and returns its result unchanged, so
 * a derived state overrides only the calls it watches. No state of its own is kept: locking and
 * the handling of unknown names and bad indices are the inner state's.
 */
#include "controls/ForwardingControlState.h"

namespace tessaro::controls {

// The names come in the inner state's order.
std::vector<std::string> ForwardingControlState::controlNames() const
{
    return inner_.controlNames();
}

bool ForwardingControlState::hasControl(std::string_view name) const
{
    return inner_.hasControl(name);
}

std::string ForwardingControlState::text(std::string_view name) const
{
    return inner_.text(name);
}

// An override that still wants the write to reach the inner state can call this base version.
void ForwardingControlState::setText(std::string_view name, std::string_view text)
{
    inner_.setText(name, text);
}

bool ForwardingControlState::isChecked(std::string_view name) const
{
    return inner_.isChecked(name);
}

void ForwardingControlState::setChecked(std::string_view name, bool checked)
{
    inner_.setChecked(name, checked);
}

int ForwardingControlState::selection(std::string_view name) const
{
    return inner_.selection(name);
}

void ForwardingControlState::setSelection(std::string_view name, int index)
{
    inner_.setSelection(name, index);
}

std::vector<ReportRow> ForwardingControlState::rows(std::string_view name) const
{
    return inner_.rows(name);
}

void ForwardingControlState::appendRow(std::string_view name, const ReportRow& row)
{
    inner_.appendRow(name, row);
}

void ForwardingControlState::clearRows(std::string_view name)
{
    inner_.clearRows(name);
}

// Indices outside the list are passed on for the inner state to ignore.
void ForwardingControlState::replaceRow(std::string_view name, int index, const ReportRow& row)
{
    inner_.replaceRow(name, index, row);
}

void ForwardingControlState::removeRow(std::string_view name, int index)
{
    inner_.removeRow(name, index);
}

// Forwarded rather than inherited: the base default answers none, which would make readers reload
// rows on every read even when the inner state counts its changes.
std::optional<std::uint64_t> ForwardingControlState::rowsVersion(std::string_view name) const
{
    return inner_.rowsVersion(name);
}

int ForwardingControlState::selectedRow(std::string_view name) const
{
    return inner_.selectedRow(name);
}

// -1 and out-of-range indices are passed on as given.
void ForwardingControlState::setSelectedRow(std::string_view name, int index)
{
    inner_.setSelectedRow(name, index);
}

bool ForwardingControlState::isVisible(std::string_view name) const
{
    return inner_.isVisible(name);
}

void ForwardingControlState::setVisible(std::string_view name, bool visible)
{
    inner_.setVisible(name, visible);
}

bool ForwardingControlState::isEnabled(std::string_view name) const
{
    return inner_.isEnabled(name);
}

void ForwardingControlState::setEnabled(std::string_view name, bool enabled)
{
    inner_.setEnabled(name, enabled);
}

int ForwardingControlState::left(std::string_view name) const
{
    return inner_.left(name);
}

void ForwardingControlState::setLeft(std::string_view name, int x)
{
    inner_.setLeft(name, x);
}

} // namespace tessaro::controls
