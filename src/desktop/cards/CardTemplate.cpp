/*
 * Turns the designed control table into the live card template on a carrier widget and styles it.
 * Each table entry is built in order as a PictureBox or CardLabel and stored by name. The named
 * fields and the pictures and labels lists of CardTemplate are then filled by looking those names
 * up. applyLooks runs last because it reads those fields. A repeated name keeps its first control
 * in the map, so a later one is still created on its host but never found.
 */
#include "desktop/cards/CardTemplate.h"

#include "display/CardTemplateControls.h"
#include "desktop/cards/CardLabel.h"
#include "desktop/cards/PictureBox.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QPalette>

#include <map>
#include <string>

namespace tessaro::desktop::cards {

namespace {

// The card's looks: dark text on a white body, red prices, blue links.
const QColor BodyColour(255, 255, 255);
const QColor BorderColour(226, 226, 226);
const QColor TextColour(51, 51, 51);
const QColor MutedColour(136, 136, 136);
const QColor PriceColour(228, 57, 60);
const QColor LinkColour(26, 115, 232);

using Built = std::map<std::string, QWidget*, std::less<>>;

// The explicit length converts the whole string, embedded nulls included, instead of stopping at
// the first one.
QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A control of the table inside its designed parent: a template picture box
// built before it, or else the carrier.
QWidget* build(const controls::DesignedControl& designed, QWidget& carrier, const Built& built)
{
    // Only controls already built can host, so a parent must come earlier in the table; a missing
    // or later parent puts the control on the carrier instead.
    const auto parent = built.find(designed.parent);
    QWidget& host = parent != built.end() ? *parent->second : carrier;
    QWidget* control = nullptr;
    if (designed.kind == controls::ControlKind::PictureBox) {
        control = new PictureBox(&host);
    } else {
        auto* label = new CardLabel(&host);
        label->setText(fromUtf8(designed.text));
        // Captions are deal texts, never markup.
        label->setTextFormat(Qt::PlainText);
        if (designed.linkLabel)
            label->setCursor(Qt::PointingHandCursor);
        control = label;
    }
    // This object name is what CardListLog records for the control.
    control->setObjectName(fromUtf8(designed.name));
    control->setGeometry(designed.left, designed.top, designed.width, designed.height);
    if (!designed.visible)
        control->hide();
    if (!designed.enabled)
        control->setEnabled(false);
    return control;
}

// Gives null both for an unknown name and for a control of another class, since qobject_cast
// checks the real type; buildCardTemplate relies on this to sort picture boxes from labels.
template <typename Control>
Control* find(const Built& built, std::string_view name)
{
    const auto found = built.find(name);
    return found == built.end() ? nullptr : qobject_cast<Control*>(found->second);
}

void setTextColour(QWidget& control, const QColor& colour)
{
    QPalette palette = control.palette();
    palette.setColor(QPalette::WindowText, colour);
    control.setPalette(palette);
}

void makeBold(QWidget& control)
{
    QFont font = control.font();
    font.setBold(true);
    control.setFont(font);
}

void applyLooks(const CardTemplate& t, const Built& built)
{
    // A plain box frame is drawn in the WindowText colour, so WindowText here is the border
    // colour, while auto-fill makes the Window colour paint the body; every named field is
    // expected to have been found.
    QPalette body = t.图片框子主体->palette();
    body.setColor(QPalette::Window, BodyColour);
    body.setColor(QPalette::WindowText, BorderColour);
    t.图片框子主体->setPalette(body);
    t.图片框子主体->setAutoFillBackground(true);
    t.图片框子主体->setFrameStyle(QFrame::Box | QFrame::Plain);

    // Every table label first gets the link or text colour; the settings below override it for
    // particular labels, so they must stay after this loop.
    for (const controls::DesignedControl& designed : display::cardTemplateControls()) {
        if (auto* label = find<CardLabel>(built, designed.name))
            setTextColour(*label, designed.linkLabel ? LinkColour : TextColour);
    }
    // The title is a link that reads as text.
    setTextColour(*t.标签商品标题, TextColour);
    makeBold(*t.标签商品标题);
    for (CardLabel* muted : {t.标签序号, t.标签平台, t.标签更新时间})
        setTextColour(*muted, MutedColour);
    setTextColour(*t.标签商品价格, PriceColour);
    makeBold(*t.标签商品价格);
    t.标签商品信息->setWordWrap(true);
    t.标签商品信息->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    t.标签平台->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Coupon texts come from the sites and may be longer than their label.
    for (CardLabel* link : {t.标签商品链接1, t.标签商品链接2, t.标签商品链接3, t.标签商品链接4, t.标签商品直达链接})
        link->setEliding(true);
}

} // namespace

CardTemplate buildCardTemplate(QWidget& carrier)
{
    Built built;
    for (const controls::DesignedControl& designed : display::cardTemplateControls())
        built.emplace(designed.name, build(designed, carrier, built));

    CardTemplate t;
    t.图片框子主体 = find<PictureBox>(built, display::CardBody);
    t.图片框商品主图 = find<PictureBox>(built, display::CardPicture);
    t.标签商品标题 = find<CardLabel>(built, display::CardTitleLabel);
    t.标签平台 = find<CardLabel>(built, display::CardPlatformLabel);
    t.标签序号 = find<CardLabel>(built, display::CardNumberLabel);
    t.标签商品价格 = find<CardLabel>(built, display::CardPriceLabel);
    t.标签商品链接1 = find<CardLabel>(built, display::CouponLinkLabel1);
    t.标签商品直达链接 = find<CardLabel>(built, display::DirectLinkLabel);
    t.标签商品信息 = find<CardLabel>(built, display::CardInfoLabel);
    t.标签商品链接2 = find<CardLabel>(built, display::CouponLinkLabel2);
    t.标签商品链接3 = find<CardLabel>(built, display::CouponLinkLabel3);
    t.标签商品链接4 = find<CardLabel>(built, display::CouponLinkLabel4);
    t.标签更新时间 = find<CardLabel>(built, display::UpdateTimeLabel);
    t.标签复制文案 = find<CardLabel>(built, display::CopyTextLabel);
    t.标签高度 = find<CardLabel>(built, display::CardHeightLabel);
    // Lists every built control in table order, picture boxes in pictures and labels in labels; a
    // control of neither class is left out of both.
    for (const controls::DesignedControl& designed : display::cardTemplateControls()) {
        if (auto* picture = find<PictureBox>(built, designed.name))
            t.pictures.push_back(picture);
        else if (auto* label = find<CardLabel>(built, designed.name))
            t.labels.push_back(label);
    }
    applyLooks(t, built);
    return t;
}

} // namespace tessaro::desktop::cards
