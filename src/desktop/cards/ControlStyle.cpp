/*
 * Captures a widget's look and behaviour into a ControlStyle and writes it onto another widget, so
 * one template control's snapshot can be copied to every clone. Frame and label properties are
 * read and written only when qobject_cast finds the widget is of that kind; the rest apply to any
 * widget.
 */
#include "desktop/cards/ControlStyle.h"

#include <QFrame>
#include <QLabel>
#include <QWidget>

namespace tessaro::desktop::cards {

ControlStyle snapshotStyle(const QWidget& control)
{
    ControlStyle style;
    // Font, palette and cursor are taken only when set on the control itself (the WA_Set
    // attributes). Inherited values stay unset, so a clone keeps inheriting them from its own
    // parent.
    if (control.testAttribute(Qt::WA_SetFont))
        style.font = control.font();
    if (control.testAttribute(Qt::WA_SetPalette))
        style.palette = control.palette();
    if (control.testAttribute(Qt::WA_SetCursor))
        style.cursor = control.cursor();
    style.autoFillBackground = control.autoFillBackground();
    style.styleSheet = control.styleSheet();
    style.toolTip = control.toolTip();
    style.contentsMargins = control.contentsMargins();
    style.focusPolicy = control.focusPolicy();
    style.transparentForMouse = control.testAttribute(Qt::WA_TransparentForMouseEvents);

    // A QLabel is itself a QFrame, so a label passes through both blocks.
    if (const auto* frame = qobject_cast<const QFrame*>(&control)) {
        style.frameStyle = frame->frameStyle();
        style.lineWidth = frame->lineWidth();
        style.midLineWidth = frame->midLineWidth();
    }
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        style.alignment = label->alignment();
        style.textFormat = label->textFormat();
        style.textInteraction = label->textInteractionFlags();
        style.margin = label->margin();
        style.indent = label->indent();
        style.wordWrap = label->wordWrap();
        style.scaledContents = label->hasScaledContents();
        style.openExternalLinks = label->openExternalLinks();
    }
    return style;
}

void applyStyle(QWidget& control, const ControlStyle& style)
{
    // An unset font, palette or cursor leaves the control's current one in place; nothing is
    // reset.
    if (style.font)
        control.setFont(*style.font);
    if (style.palette)
        control.setPalette(*style.palette);
    if (style.cursor)
        control.setCursor(*style.cursor);
    control.setAutoFillBackground(style.autoFillBackground);
    // Parsing a style sheet is costly; most controls have none.
    if (style.styleSheet != control.styleSheet())
        control.setStyleSheet(style.styleSheet);
    // Tool tip, focus policy and mouse transparency are written unconditionally, so an empty tool
    // tip in the snapshot clears any tool tip on the control.
    control.setToolTip(style.toolTip);
    control.setFocusPolicy(style.focusPolicy);
    control.setAttribute(Qt::WA_TransparentForMouseEvents, style.transparentForMouse);

    // A frame keeps its frame in its contents margins and sets them itself.
    if (auto* frame = qobject_cast<QFrame*>(&control)) {
        frame->setFrameStyle(style.frameStyle);
        frame->setLineWidth(style.lineWidth);
        frame->setMidLineWidth(style.midLineWidth);
    } else {
        control.setContentsMargins(style.contentsMargins);
    }
    // A PictureBox is a QFrame but not a QLabel, so it skips this block.
    if (auto* label = qobject_cast<QLabel*>(&control)) {
        label->setAlignment(style.alignment);
        label->setTextFormat(style.textFormat);
        label->setTextInteractionFlags(style.textInteraction);
        label->setMargin(style.margin);
        label->setIndent(style.indent);
        label->setWordWrap(style.wordWrap);
        label->setScaledContents(style.scaledContents);
        label->setOpenExternalLinks(style.openExternalLinks);
    }
}

} // namespace tessaro::desktop::cards
