#pragma once

#include "controls/UiDispatcher.h"
#include "desktop/cards/CardList.h"
#include "desktop/cards/CardTemplate.h"
#include "search/LocalClock.h"

#include <cstdint>
#include <memory>

class QEvent;
class QMenu;
class QObject;
class QScrollBar;
class QWidget;

namespace tessaro::desktop::cards {

class EventHook;

/// The main window's controls the presenter works with. All must outlive the
/// presenter except where noted.
struct ResultPresenterControls {
    QWidget* window = nullptr;             ///< the owner window: its width
    QWidget* carrier = nullptr;            ///< the card area 图片框背板, at its designed place and size
    QScrollBar* scrollBar = nullptr;       ///< 纵向滚动条1
    QWidget* loadingPicture = nullptr;     ///< 图片框载入中; may be null
    QWidget* productListBrowser = nullptr; ///< the placeholder 超文本浏览框商品列表; may be null
    CardTemplate cardTemplate;             ///< the card template inside the carrier (buildCardTemplate)
    QMenu* cardAreaMenu = nullptr;         ///< the card area's popup menu "列表框右键"; may be null
};

/// Turns every result row handed over by a search worker or the monitoring
/// cycle into a card at the same place, so card k always shows row k-1.
///
/// Construction sets the card list up from the card template in the card
/// area (the card-list step of the main window's creation). It also follows
/// the scroll bar and opens the card area's menu on a right press on the card
/// area. UI thread only.
class ResultPresenter {
public:
    /// `today` dates the cards' update times (the system clock by default).
    explicit ResultPresenter(const ResultPresenterControls& controls,
                             search::LocalClock today = search::systemLocalDateTime);
    ~ResultPresenter();
    ResultPresenter(const ResultPresenter&) = delete;
    ResultPresenter& operator=(const ResultPresenter&) = delete;

    /// The addDealCard job: builds the card of the row in `slot` when it
    /// belongs to the current search `generation`, and always acknowledges,
    /// also when the card is dropped or a card operation failed, so the
    /// waiting worker goes on.
    void addDealCard(controls::DealCardSlot& slot, std::uint64_t generation);

    /// Removes every card, for a new search.
    void clearCards();

    CardList& cardList() { return cardList_; }
    const CardList& cardList() const { return cardList_; }
    const CardTemplate& cardTemplate() const { return controls_.cardTemplate; }
    /// The card area's popup menu "列表框右键", as the window gave it.
    QMenu* cardAreaMenu() const { return controls_.cardAreaMenu; }
    /// The card (1, 2, …) the card area's menu was last opened on; -1 when
    /// it was opened beside the cards.
    int menuCard() const { return menuCard_; }

private:
    void setUpCardList();
    bool onCardAreaEvent(QObject* watched, QEvent* event);

    ResultPresenterControls controls_;
    search::LocalClock today_;
    CardList cardList_;
    std::unique_ptr<EventHook> cardAreaHook_;
    // Counts clearCards calls, so addDealCard notices a clear that ran while
    // the card list let events run during its insertion.
    std::uint64_t clears_ = 0;
    int menuCard_ = -1;
};

} // namespace tessaro::desktop::cards
