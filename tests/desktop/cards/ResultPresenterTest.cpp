/*
 * Drives the card presenter through a bare window whose named controls mirror the main window's
 * card area, then checks what the card list holds after each step. A worker's card reaches the
 * presenter through a FakeSlot: handOver stores the card in the slot and calls addDealCard with
 * the slot's own generation. The presenter reads the card back through cardFor and answers with
 * acknowledge. Each test builds a fresh Window, so the presenter, its template built from the
 * carrier label, the menu and the slot all start empty. The cases cover row order, coupon and
 * picture rules, failed changes, stale generations, a clear during insertion and scrolling.
 */
#include "desktop/TestClassTable.h"

#include "controls/MainWindowControls.h"
#include "controls/UiDispatcher.h"
#include "desktop/WindowMenus.h"
#include "desktop/cards/CardList.h"
#include "desktop/cards/CardTemplate.h"
#include "desktop/cards/PictureBox.h"
#include "desktop/cards/ResultPresenter.h"
#include "search/LocalDateTime.h"

#include "support/FixedToday.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

namespace tessaro::test::result_presenter_test {
namespace {

using namespace tessaro::desktop::cards;

// The record a worker fills: one card for one search generation.
class FakeSlot final : public controls::DealCardSlot {
public:
    // Empty until handOver or a test puts a card in; while empty, cardFor yields nullptr for every
    // generation.
    std::optional<controls::DealCard> card;
    // The generation the stored card belongs to; a request for any other number gets nullptr,
    // which is how dropsACardOfAnEarlierSearch makes a stale card.
    std::uint64_t generation = 1;
    // Counts acknowledge calls, so a test can check that the presenter released the worker once
    // per handed card, whether the card was shown or dropped.
    int acknowledgements = 0;

    const controls::DealCard* cardFor(std::uint64_t requested) const override
    {
        // Both conditions must hold: with a card set and generation 2, cardFor(1) returns nullptr
        // and cardFor(2) returns the stored card.
        return card && requested == generation ? &*card : nullptr;
    }
    void acknowledge() override { ++acknowledgements; }
};

using test::fixedToday;

// Builds a card with fixed texts, so that cards differ only in row index and title; the
// description is the title followed by a fixed suffix, which fillsCardsInRowOrder reads back for
// card 3.
controls::DealCard deal(int rowIndex, const std::string& title)
{
    controls::DealCard card;
    card.rowIndex = rowIndex;
    card.updateTime = "1683858615"; // 2023-05-12 10:30:15
    card.title = title;
    card.description = title + "的描述";
    card.priceText = "19.9元";
    card.platformText = "京东";
    // Four coupon slots with the last two empty, so by default only the first two coupon labels
    // get text.
    card.couponText = {"满100减10", "满200减30", "", ""};
    return card;
}

// Encodes an 8 by 8 red image as PNG in memory, giving bytes that decode to a real image and are
// longer than the 20-byte limit the picture test probes.
QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A bare main window with the controls the presenter is given.
struct Window {
    // Parent of every control below; declared first so it is destroyed last, after the presenter
    // that refers to its children.
    QWidget window;
    QLabel* carrier = nullptr;
    QScrollBar* scrollBar = nullptr;
    QLabel* loading = nullptr;
    QWidget* browser = nullptr;
    // Declared before presenter, so the presenter, which is handed menu.get(), is destroyed before
    // the menu it points to.
    std::unique_ptr<QMenu> menu;
    std::unique_ptr<ResultPresenter> presenter;
    FakeSlot slot;

    Window()
    {
        // The sizes and positions copy the main window layout; the carrier's 560 height is the
        // view height used by theScrollBarMovesTheCards.
        window.resize(833, 700);
        carrier = new QLabel(&window);
        carrier->setObjectName(QString::fromUtf8(controls::CardArea));
        carrier->setGeometry(-7, 48, 831, 560);
        scrollBar = new QScrollBar(Qt::Vertical, &window);
        scrollBar->setObjectName(QString::fromUtf8(controls::CardScrollBar));
        scrollBar->setGeometry(799, 50, 20, 550);
        loading = new QLabel(&window);
        loading->setObjectName(QString::fromUtf8(controls::LoadingPicture));
        // Starts off to the left and hidden; setUpPlacesTheTemplateAndTheMenu expects the
        // presenter to move it to x = -40.
        loading->setGeometry(-888, 49, 960, 560);
        loading->hide();
        browser = new QWidget(&window);
        browser->setObjectName(QString::fromUtf8(controls::ProductListWebBrowser));
        browser->setGeometry(500, 60, 200, 200);
        // The menu and the carrier must exist before the presenter, since the presenter takes
        // menu.get() and a template built from the carrier.
        menu = desktop::makeCardAreaMenu(window, {}, {});
        presenter =
            std::make_unique<ResultPresenter>(ResultPresenterControls{&window, carrier, scrollBar, loading, browser,
                                                                      buildCardTemplate(*carrier), menu.get()},
                                              fixedToday);
        window.show();
    }

    // Replaces whatever card the slot held and asks for the slot's current generation, so the
    // request always matches unless a test changes generation.
    void handOver(controls::DealCard card)
    {
        slot.card = std::move(card);
        presenter->addDealCard(slot, slot.generation);
    }

    CardList& list() { return presenter->cardList(); }
    const CardTemplate& t() const { return presenter->cardTemplate(); }
    // labelCaption yields no value when there is no caption, and a missing caption then compares
    // as '?' rather than an empty optional being dereferenced.
    QString caption(QLabel* label, int card) { return list().labelCaption(label, card).value_or(QStringLiteral("?")); }
};

class ResultPresenterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void setUpPlacesTheTemplateAndTheMenu();
    void fillsCardsInRowOrder();
    void hidesEmptyCouponLabels_data();
    void hidesEmptyCouponLabels();
    void showsThePictureOnlyAboveTwentyBytes_data();
    void showsThePictureOnlyAboveTwentyBytes();
    void acknowledgesWhenACardOperationFails();
    void dropsACardOfAnEarlierSearch();
    void aClearDuringInsertionDropsTheCard();
    void theScrollBarMovesTheCards();
};

void ResultPresenterTest::setUpPlacesTheTemplateAndTheMenu()
{
    Window w;
    // The presenter moves the loading picture from the -888 set in Window to x = -40.
    QCOMPARE(w.loading->x(), -40);
    QVERIFY(w.list().isFinished());
    // With the 831-wide carrier the list lays out one card per row, each row 143 pixels apart.
    QCOMPARE(w.list().perRow(), 1);
    QCOMPARE(w.list().pitch(), 143);
    // Before any card arrives, the template label keeps its designed caption.
    QCOMPARE(w.t().标签商品链接1->caption(), QStringLiteral("满200元减28元"));
    QCOMPARE(w.t().标签商品信息->geometry(), QRect(137, 32, 655, 62));
    // The copy label is a child of the 图片框子主体 picture box, not of the carrier.
    QCOMPARE(w.t().标签复制文案->parentWidget(), w.t().图片框子主体);

    // A right press on a card goes on to the card area, which opens the menu.
    w.handOver(deal(0, "甲"));
    // Cell 1's clone of the title label; the right press lands on it, not on the carrier.
    QWidget* title = w.list().cellControl(1, w.t().标签商品标题);
    QTest::mousePress(title, Qt::RightButton, {}, QPoint(3, 3));
    QMenu* menu = w.presenter->cardAreaMenu();
    QCOMPARE(menu->objectName(), QStringLiteral("列表框右键"));
    QVERIFY(menu->isVisible());
    QStringList captions;
    for (QAction* action : menu->actions())
        captions << action->text();
    QCOMPARE(captions, (QStringList{QStringLiteral("设置开机启动 "), QStringLiteral("检查更新"),
                                    QStringLiteral("反馈建议"), QStringLiteral("帮助 "), QStringLiteral("价格走势")}));
    // The menu knows the card it was opened on, for 价格走势.
    QCOMPARE(w.presenter->menuCard(), 1);
    // Closes the popup menu before w goes out of scope.
    menu->hide();
}

void ResultPresenterTest::fillsCardsInRowOrder()
{
    Window w;
    w.loading->show();
    // Trace of the insertions: 甲 at 0 gives [甲]; 乙 at 1 gives [甲, 乙]; 丙 at 0 gives [丙, 甲, 乙]; 丁 at
    // -1 lands at the front, giving [丁, 丙, 甲, 乙], the order checked below.
    w.handOver(deal(0, "甲"));
    w.handOver(deal(1, "乙"));
    w.handOver(deal(0, "丙"));
    w.handOver(deal(-1, "丁"));

    // One acknowledgement per handed card.
    QCOMPARE(w.slot.acknowledgements, 4);
    QCOMPARE(w.list().cardCount(), 4);
    const QStringList titles{QStringLiteral("丁"), QStringLiteral("丙"), QStringLiteral("甲"), QStringLiteral("乙")};
    for (int k = 1; k <= 4; ++k) {
        QCOMPARE(w.caption(w.t().标签商品标题, k), titles[k - 1]);
        // The 标签序号 clone shows the card's 1-based position, so it follows list order and not the
        // row index the card came with.
        QCOMPARE(static_cast<QLabel*>(w.list().cellControl(k, w.t().标签序号))->text(), QString::number(k));
    }

    const CardTemplate& t = w.t();
    // Card 3 is 甲; with the presenter given fixedToday, the update-time caption is expected to
    // hold the clock time and a trailing space, independent of the machine's clock.
    QCOMPARE(w.caption(t.标签更新时间, 3), QStringLiteral("10:30:15 "));
    QCOMPARE(w.caption(t.标签商品信息, 3), QStringLiteral("甲的描述"));
    QCOMPARE(w.caption(t.标签商品价格, 3), QStringLiteral("19.9元"));
    QCOMPARE(w.caption(t.标签平台, 3), QStringLiteral("京东"));
    QCOMPARE(w.caption(t.标签商品链接1, 3), QStringLiteral("满100减10"));
    QCOMPARE(w.caption(t.标签商品链接2, 3), QStringLiteral("满200减30"));
    // deal sets no field for this label, yet the caption is expected to read 直达链接.
    QCOMPARE(w.caption(t.标签商品直达链接, 3), QStringLiteral("直达链接"));
    // What the records hold is what the cells show.
    QCOMPARE(static_cast<QLabel*>(w.list().cellControl(3, t.标签商品信息))->text(), QStringLiteral("甲的描述"));

    // Showing cards hides the loading picture made visible at the start.
    QVERIFY(w.loading->isHidden());
    // The browser control is expected to be pushed to x equal to the window width, the window's
    // right edge.
    QCOMPARE(w.browser->x(), w.window.width());
}

void ResultPresenterTest::hidesEmptyCouponLabels_data()
{
    QTest::addColumn<QStringList>("coupons");
    QTest::addColumn<QList<bool>>("shown");
    // Each row gives the four coupon texts and whether each coupon label should be visible; an
    // empty QString means no coupon.
    QTest::newRow("only the first") << QStringList{QStringLiteral("满200减20"), {}, {}, {}}
                                    << QList<bool>{true, false, false, false};
    QTest::newRow("all four") << QStringList{QStringLiteral("券1"), QStringLiteral("券2"), QStringLiteral("券3"),
                                             QStringLiteral("券4")}
                              << QList<bool>{true, true, true, true};
    QTest::newRow("none") << QStringList{{}, {}, {}, {}} << QList<bool>{false, false, false, false};
    // A gap checks that visibility is decided per slot, not by counting filled slots from the
    // front.
    QTest::newRow("a gap") << QStringList{{}, QStringLiteral("券2"), {}, QStringLiteral("券4")}
                           << QList<bool>{false, true, false, true};
}

void ResultPresenterTest::hidesEmptyCouponLabels()
{
    QFETCH(QStringList, coupons);
    QFETCH(QList<bool>, shown);
    Window w;
    controls::DealCard card = deal(0, "甲");
    for (int n = 0; n < 4; ++n)
        card.couponText[static_cast<std::size_t>(n)] = coupons[n].toStdString();
    w.handOver(card);

    const CardTemplate& t = w.t();
    QLabel* labels[] = {t.标签商品链接1, t.标签商品链接2, t.标签商品链接3, t.标签商品链接4};
    for (int n = 0; n < 4; ++n) {
        // labelVisible returns an optional that is dereferenced here; the record and the clone
        // widget must agree.
        QCOMPARE(*w.list().labelVisible(labels[n], 1), shown[n]);
        auto* clone = static_cast<QLabel*>(w.list().cellControl(1, labels[n]));
        QCOMPARE(clone->isHidden(), !shown[n]);
        // Text is compared only on shown labels; a hidden label's text is not checked.
        if (shown[n])
            QCOMPARE(clone->text(), coupons[n]);
    }
}

void ResultPresenterTest::showsThePictureOnlyAboveTwentyBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("set");
    QTest::addColumn<bool>("image");
    // The rows trace the size rule: no bytes and exactly 20 bytes leave the picture unset; 21
    // arbitrary bytes are kept but decode to no image; PNG bytes are kept and decode.
    QTest::newRow("no download") << QByteArray() << false << false;
    QTest::newRow("20 bytes") << QByteArray(20, 'x') << false << false;
    QTest::newRow("21 bytes") << QByteArray(21, 'x') << true << false;
    QTest::newRow("a picture") << pngBytes() << true << true;
}

void ResultPresenterTest::showsThePictureOnlyAboveTwentyBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, set);
    QFETCH(bool, image);
    Window w;
    controls::DealCard card = deal(0, "甲");
    card.pictureBytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    w.handOver(card);

    // When the bytes are not kept, the stored picture is expected to be an empty QByteArray rather
    // than the short download.
    const QByteArray expected = set ? bytes : QByteArray();
    QCOMPARE(*w.list().picture(w.t().图片框商品主图, 1), expected);
    auto* clone = static_cast<PictureBox*>(w.list().cellControl(1, w.t().图片框商品主图));
    QCOMPARE(clone->picture(), expected);
    QCOMPARE(clone->hasImage(), image);
    // The worker is released once, whatever happened to the picture.
    QCOMPARE(w.slot.acknowledgements, 1);
}

void ResultPresenterTest::acknowledgesWhenACardOperationFails()
{
    // A row index past the cards: the card is appended as card 1, and every
    // change aimed at card 8 fails, yet the worker is released.
    Window w;
    w.loading->show();
    w.handOver(deal(7, "甲"));
    QCOMPARE(w.slot.acknowledgements, 1);
    QCOMPARE(w.list().cardCount(), 1);
    // No change reached card 1, so its title still shows the template's designed caption.
    QCOMPARE(w.caption(w.t().标签商品标题, 1), QStringLiteral("标题"));
    // The failure is recorded in the list's log.
    QVERIFY(w.list().log().contains("获取索引出错"));
    // The loading picture is hidden even though every change failed.
    QVERIFY(w.loading->isHidden());
}

void ResultPresenterTest::dropsACardOfAnEarlierSearch()
{
    Window w;
    w.loading->show();
    w.slot.card = deal(0, "甲");
    w.slot.generation = 2;
    // The slot holds generation 2 but the presenter asks for 1, so cardFor returns nullptr.
    w.presenter->addDealCard(w.slot, 1);
    // Even a dropped card is acknowledged, so the worker is not left waiting.
    QCOMPARE(w.slot.acknowledgements, 1);
    QCOMPARE(w.list().cardCount(), 0);
    // Nothing was shown, so the loading picture stays visible.
    QVERIFY(!w.loading->isHidden());
}

void ResultPresenterTest::aClearDuringInsertionDropsTheCard()
{
    // The user starts a new search while a card of the old one is being
    // inserted (the insertion lets events run): the new search starts empty.
    Window w;
    w.handOver(deal(0, "甲"));
    // A zero-delay timer fires only when the event loop runs, which here is during the next
    // insertion, so the clear lands while 乙 is going in.
    QTimer::singleShot(0, &w.window, [&w] { w.presenter->clearCards(); });
    w.handOver(deal(1, "乙"));
    // Both cards are acknowledged; the count of 0 shows that 甲 was cleared and 乙 was not added
    // after the clear.
    QCOMPARE(w.slot.acknowledgements, 2);
    QCOMPARE(w.list().cardCount(), 0);

    // After the clear, a new card is taken as card 1 as usual.
    w.handOver(deal(0, "丙"));
    QCOMPARE(w.list().cardCount(), 1);
    QCOMPARE(w.caption(w.t().标签商品标题, 1), QStringLiteral("丙"));
}

void ResultPresenterTest::theScrollBarMovesTheCards()
{
    Window w;
    for (int i = 0; i < 100; ++i)
        w.handOver(deal(i, "卡片" + std::to_string(i + 1)));
    // Trace: 100 cards at a pitch of 143 are 14300 pixels tall; minus the 560-pixel view, the
    // maximum is 13740.
    QCOMPARE(w.scrollBar->maximum(), 100 * 143 - 560);
    QCOMPARE(w.list().currentTop(), 0);

    w.scrollBar->setValue(1000);
    // The list top moves opposite to the scroll value.
    QCOMPARE(w.list().currentTop(), -1000);
    // Trace: 1000 / 143 rounds down to 6, so the first card still in view is the 7th and cell 1 is
    // bound to it; its title is 卡片7 because titles are numbered i + 1.
    QCOMPARE(w.list().boundCards().front(), 7);
    QCOMPARE(static_cast<QLabel*>(w.list().cellControl(1, w.t().标签商品标题))->text(), QStringLiteral("卡片7"));
}

// Registers the class under the name ResultPresenter during static initialisation; the flag exists
// only to make that call run.
[[maybe_unused]] const bool registered = addTestClass("ResultPresenter", &widgetsTestMain<ResultPresenterTest>);

} // namespace
} // namespace tessaro::test::result_presenter_test

#include "ResultPresenterTest.moc"
