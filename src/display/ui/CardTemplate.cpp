/*
 * Builds the controls of a deal card's template on `carrier`: a framed white body box holding the
 * 复制文案 link and a thin 标签高度 label, plus a picture box, labels and blue links placed straight on
 * `carrier`. Every control gets its field's name as object name, a fixed pixel rectangle and a
 * plain-text caption through the helpers below. Only the body is hidden here, so only it and its
 * two children start out invisible.
 */
#include "display/ui/CardTemplate.h"

#include "display/ui/CardLabel.h"
#include "display/ui/PictureBox.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QPalette>

namespace tessaro::display::ui {

namespace {

// The card's looks: dark text on a white body, red prices, blue links.
const QColor BodyColour(255, 255, 255);
const QColor BorderColour(226, 226, 226);
const QColor TextColour(51, 51, 51);
const QColor MutedColour(136, 136, 136);
const QColor PriceColour(228, 57, 60);
const QColor LinkColour(26, 115, 232);

// Only the WindowText role changes, the colour a label draws its text in; every other role keeps
// the control's own value.
void setTextColour(QWidget& control, const QColor& colour)
{
    QPalette palette = control.palette();
    palette.setColor(QPalette::WindowText, colour);
    control.setPalette(palette);
}

// Every card label is made here as a CardLabel child of `parent`, with name and caption read as
// UTF-8 so the Chinese literals come through intact.
CardLabel* label(QWidget& parent, const char* name, QRect place, const char* caption, const QColor& colour)
{
    auto* control = new CardLabel(&parent);
    control->setObjectName(QString::fromUtf8(name));
    control->setGeometry(place);
    control->setText(QString::fromUtf8(caption));
    // Captions are deal texts, never markup.
    control->setTextFormat(Qt::PlainText);
    setTextColour(*control, colour);
    return control;
}

// A link is a label in the link colour with a pointing-hand cursor; its clicks arrive through
// CardLabel's signals.
CardLabel* link(QWidget& parent, const char* name, QRect place, const char* caption)
{
    CardLabel* control = label(parent, name, place, caption, LinkColour);
    control->setCursor(Qt::PointingHandCursor);
    return control;
}

PictureBox* pictureBox(QWidget& parent, const char* name, QRect place)
{
    auto* control = new PictureBox(&parent);
    control->setObjectName(QString::fromUtf8(name));
    control->setGeometry(place);
    return control;
}

// The control's own font is copied so that only the weight changes; family and size stay.
void makeBold(QWidget& control)
{
    QFont font = control.font();
    font.setBold(true);
    control.setFont(font);
}

} // namespace

CardTemplate buildCardTemplate(QWidget& carrier)
{
    CardTemplate t;
    t.图片框子主体 = pictureBox(carrier, "图片框子主体", {5, 0, 798, 143});
    // Auto-fill makes the body paint its Window colour behind the card, and a plain box frame
    // draws in WindowText, so the border comes out grey.
    t.图片框子主体->setAutoFillBackground(true);
    QPalette body = t.图片框子主体->palette();
    body.setColor(QPalette::Window, BodyColour);
    body.setColor(QPalette::WindowText, BorderColour);
    t.图片框子主体->setPalette(body);
    t.图片框子主体->setFrameStyle(QFrame::Box | QFrame::Plain);
    t.图片框子主体->hide();

    t.标签复制文案 = link(*t.图片框子主体, "标签复制文案", {655, 103, 63, 25}, "复制文案");
    t.标签高度 = label(*t.图片框子主体, "标签高度", {5, 1, 1, 159}, "", TextColour);

    // From here on the parent is `carrier`, so these rectangles are in carrier coordinates and the
    // controls are not hidden along with the body.
    t.图片框商品主图 = pictureBox(carrier, "图片框商品主图", {10, 8, 120, 120});
    t.标签商品标题 = label(carrier, "标签商品标题", {168, 8, 376, 25}, "标题", TextColour);
    makeBold(*t.标签商品标题);
    t.标签商品标题->setCursor(Qt::PointingHandCursor);
    t.标签序号 = label(carrier, "标签序号", {136, 8, 28, 16}, "序号", MutedColour);
    t.标签商品价格 = label(carrier, "标签商品价格", {136, 104, 158, 25}, "商品价格", PriceColour);
    makeBold(*t.标签商品价格);
    // Word wrap with top-left alignment lets the info text fill its 655×62 block as several lines
    // starting at the top.
    t.标签商品信息 = label(carrier, "标签商品信息", {137, 32, 655, 62}, "商品信息", TextColour);
    t.标签商品信息->setWordWrap(true);
    t.标签商品信息->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The coupon links sit right to left from 链接4 at x=294 to 链接1 at x=570 on the price's row,
    // y=104, with the direct link at the right end.
    t.标签商品链接4 = link(carrier, "标签商品链接4", {294, 104, 80, 25}, "券链接4");
    t.标签商品链接3 = link(carrier, "标签商品链接3", {382, 104, 80, 25}, "券链接3");
    t.标签商品链接2 = link(carrier, "标签商品链接2", {477, 104, 80, 25}, "券链接2");
    t.标签商品链接1 = link(carrier, "标签商品链接1", {570, 104, 80, 25}, "满200元减28元");
    t.标签商品直达链接 = link(carrier, "标签商品直达链接", {733, 104, 63, 25}, "直达链接");
    t.标签平台 = label(carrier, "标签平台", {649, 8, 143, 16}, "平台", MutedColour);
    t.标签平台->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    t.标签更新时间 = label(carrier, "标签更新时间", {552, 8, 122, 16}, "更新时间", MutedColour);
    return t;
}

} // namespace tessaro::display::ui
