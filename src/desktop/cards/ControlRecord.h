#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

namespace tessaro::desktop::cards {

class PictureBox;
struct ControlStyle;

// The property values of one template control for one card. Left and top
// are the template's (a card's place follows from its number); the style is
// shared with the template, since nothing changes it per card.
struct ControlRecord {
    QRect geometry;
    const ControlStyle* style = nullptr;
    bool visible = true;
    bool enabled = true;
};

struct LabelRecord : ControlRecord {
    QString caption;
};

struct PictureRecord : ControlRecord {
    QByteArray picture;
};

// What the card list knows about one clone in a pool cell: the widget, and
// the tag and style it last gave it, so a refresh writes them only when they
// change.
struct CellControl {
    QWidget* clone = nullptr;
    int tag = 0; // 0 until the clone first shows a card
    const ControlStyle* style = nullptr;
};

// The record of a template control as it stands.
LabelRecord snapshotLabel(const QLabel& control, const ControlStyle* style);
PictureRecord snapshotPicture(const PictureBox& control, const ControlStyle* style);

// Writes a record to a clone, each property only where the clone differs,
// never left and top. With positionsOnly only size and visibility are
// compared and written. The clone is redrawn either way.
void applyRecord(QLabel& clone, CellControl& cell, const LabelRecord& record, bool positionsOnly);
void applyRecord(PictureBox& clone, CellControl& cell, const PictureRecord& record, bool positionsOnly);

// Reads what a clone shows back into the record of its card, so a value
// changed on screen survives re-binding. Style and place are not read back:
// only the card list sets them.
void readBack(const QLabel& clone, LabelRecord& record);
void readBack(const PictureBox& clone, PictureRecord& record);

// Whether two byte arrays hold the same bytes, without comparing them when
// they share their data (a picture set once and copied around).
bool sameBytes(const QByteArray& a, const QByteArray& b);

} // namespace tessaro::desktop::cards
