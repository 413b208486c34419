/*
 * Snapshots template controls into per-card records, writes those records onto pooled clones, and
 * reads a clone's state back into its record. Labels and picture boxes share the same handling of
 * geometry, visibility and enabled state. The CellControl passed in remembers the last style
 * pointer applied, so applying a record restyles a clone only when its style changes.
 */
#include "desktop/cards/ControlRecord.h"

#include "desktop/cards/CardLabel.h"

#include "desktop/cards/ControlStyle.h"
#include "desktop/cards/PictureBox.h"

#include <QLabel>

namespace tessaro::desktop::cards {

namespace {

// Own flags only: isHidden and WA_ForceDisabled are read instead of isVisible or isEnabled, which
// also depend on the ancestors.
void snapshotCommon(const QWidget& control, const ControlStyle* style, ControlRecord& record)
{
    record.geometry = control.geometry();
    record.style = style;
    record.visible = !control.isHidden();
    record.enabled = !control.testAttribute(Qt::WA_ForceDisabled);
}

// The common part of applying a record; returns whether the content should be
// compared as well.
bool applyCommon(QWidget& clone, CellControl& cell, const ControlRecord& record, bool positionsOnly)
{
    if (clone.size() != record.geometry.size())
        clone.resize(record.geometry.size());
    // Visibility and enabled state are read as set on the control itself: a
    // clone inside a hidden cell or a blocked carrier keeps its own flags.
    if (clone.isHidden() == record.visible)
        clone.setVisible(record.visible);
    if (positionsOnly)
        return false;
    // Equal here means different: a record with enabled true on a clone that has WA_ForceDisabled
    // set gives true == true, so setEnabled(true) runs. The visibility check above works the same
    // way.
    if (clone.testAttribute(Qt::WA_ForceDisabled) == record.enabled)
        clone.setEnabled(record.enabled);
    // Styles are compared by pointer, so applyStyle runs only when the clone gets a different
    // snapshot. A null style leaves the clone's look alone.
    if (record.style && cell.style != record.style) {
        applyStyle(clone, *record.style);
        cell.style = record.style;
    }
    return true;
}

void readBackCommon(const QWidget& clone, ControlRecord& record)
{
    // Only the size is read back; left and top stay the template's.
    record.geometry.setSize(clone.size());
    record.visible = !clone.isHidden();
    record.enabled = !clone.testAttribute(Qt::WA_ForceDisabled);
}

} // namespace

LabelRecord snapshotLabel(const QLabel& control, const ControlStyle* style)
{
    LabelRecord record;
    snapshotCommon(control, style, record);
    record.caption = captionOf(control);
    return record;
}

PictureRecord snapshotPicture(const PictureBox& control, const ControlStyle* style)
{
    PictureRecord record;
    snapshotCommon(control, style, record);
    record.picture = control.picture();
    return record;
}

void applyRecord(QLabel& clone, CellControl& cell, const LabelRecord& record, bool positionsOnly)
{
    if (applyCommon(clone, cell, record, positionsOnly) && captionOf(clone) != record.caption)
        setCaptionOf(clone, record.caption);
    clone.update();
}

void applyRecord(PictureBox& clone, CellControl& cell, const PictureRecord& record, bool positionsOnly)
{
    if (applyCommon(clone, cell, record, positionsOnly) && !sameBytes(clone.picture(), record.picture))
        clone.setPicture(record.picture);
    clone.update();
}

void readBack(const QLabel& clone, LabelRecord& record)
{
    readBackCommon(clone, record);
    record.caption = captionOf(clone);
}

void readBack(const PictureBox& clone, PictureRecord& record)
{
    readBackCommon(clone, record);
    record.picture = clone.picture();
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Shared data of equal size needs no byte-by-byte comparison.
    return a.constData() == b.constData() || a == b;
}

} // namespace tessaro::desktop::cards
