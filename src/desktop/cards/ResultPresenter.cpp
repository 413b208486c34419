#include "desktop/cards/ResultPresenter.h"

#include "display/DisplayTime.h"
#include "desktop/cards/CardLabel.h"
#include "desktop/cards/EventHook.h"
#include "desktop/cards/PictureBox.h"

#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWidget>

#include <array>
#include <utility>

namespace tessaro::desktop::cards {

namespace {

// A picture this small is a failed or empty download.
constexpr std::size_t SmallestPicture = 20;

} // namespace

ResultPresenter::ResultPresenter(const ResultPresenterControls& controls, search::LocalClock today)
    : controls_(controls), today_(std::move(today))
{
    // Without a card area there is no card list: every card operation then
    // reports to the card list's log and changes nothing.
    if (!controls_.carrier)
        return;
    setUpCardList();

    cardAreaHook_ = std::make_unique<EventHook>([this](QObject* watched, QEvent* event) {
        return onCardAreaEvent(watched, event);
    });
    controls_.carrier->installEventFilter(cardAreaHook_.get());
    if (controls_.scrollBar) {
        QObject::connect(controls_.scrollBar, &QScrollBar::valueChanged, cardAreaHook_.get(),
                         [this] { cardList_.列表_跟随滚动条(); });
    }
}

ResultPresenter::~ResultPresenter() = default;

void ResultPresenter::setUpCardList()
{
    const CardTemplate& t = controls_.cardTemplate;
    cardList_.创建_列表载体(controls_.carrier);
    for (PictureBox* picture : t.pictures)
        cardList_.创建表项_添加图片框({picture});
    for (CardLabel* label : t.labels)
        cardList_.创建表项_添加标签({label});
    if (controls_.loadingPicture)
        controls_.loadingPicture->move(-40, controls_.loadingPicture->y());
    cardList_.创建_表项(1, 1, controls_.scrollBar, t.标签序号, "", "");
}

void ResultPresenter::addDealCard(controls::DealCardSlot& slot, std::uint64_t generation)
{
    const controls::DealCard* card = slot.cardFor(generation);
    if (!card) {
        slot.acknowledge();
        return;
    }

    const int position = card->rowIndex == -1 ? 0 : card->rowIndex;
    const std::uint64_t clearsBefore = clears_;
    cardList_.插入_表项(1, position);
    if (clears_ != clearsBefore) {
        // A new search cleared the cards while the insertion let events run:
        // the card just made belongs to the old search, and the new one has
        // no card yet (its rows wait for this acknowledgement).
        cardList_.删除_表项_全部();
        slot.acknowledge();
        return;
    }

    const int k = position + 1;
    const CardTemplate& t = controls_.cardTemplate;
    cardList_.修改_标签标题(t.标签更新时间, k, display::displayTime(card->updateTime, today_));
    cardList_.修改_标签标题(t.标签商品标题, k, card->title);
    cardList_.修改_标签标题(t.标签平台, k, card->platformText);
    cardList_.修改_标签标题(t.标签商品信息, k, card->description);
    cardList_.修改_标签标题(t.标签商品价格, k, card->priceText);
    cardList_.修改_标签标题(t.标签商品链接1, k, card->couponText[0]);

    const std::array<QLabel*, 4> couponLabels{t.标签商品链接1, t.标签商品链接2, t.标签商品链接3, t.标签商品链接4};
    for (std::size_t n = 0; n < couponLabels.size(); ++n) {
        if (card->couponText[n].empty())
            cardList_.修改_标签可视(couponLabels[n], k, false);
        else
            cardList_.修改_标签标题(couponLabels[n], k, card->couponText[n]);
    }
    cardList_.修改_标签标题(t.标签商品直达链接, k, "直达链接");
    if (card->pictureBytes.size() > SmallestPicture)
        cardList_.修改_图片框图片(t.图片框商品主图, k, card->pictureBytes);

    slot.acknowledge();

    if (controls_.loadingPicture)
        controls_.loadingPicture->hide();
    if (controls_.productListBrowser && controls_.window)
        controls_.productListBrowser->move(controls_.window->width(), controls_.productListBrowser->y());
}

void ResultPresenter::clearCards()
{
    ++clears_;
    cardList_.删除_表项_全部();
}

bool ResultPresenter::onCardAreaEvent(QObject* /*watched*/, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    const auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() != Qt::RightButton)
        return false;
    // The card under the press, for the menu's items about one card.
    menuCard_ = -1;
    for (QObject* at = controls_.carrier->childAt(press->position().toPoint()); at && at != controls_.carrier;
         at = at->parent()) {
        if (const int card = cardList_.cardOfLabel(at); card > 0) {
            menuCard_ = card;
            break;
        }
    }
    if (controls_.cardAreaMenu)
        controls_.cardAreaMenu->popup(press->globalPosition().toPoint());
    return true;
}

} // namespace tessaro::desktop::cards
