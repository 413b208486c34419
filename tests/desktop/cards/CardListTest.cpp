// Test clicks go through the window, which finds the control under the
// pointer, as a real click does.
#define QTEST_QPA_MOUSE_HANDLING

#include "controls/MainWindowControls.h"
#include "display/CardTemplateControls.h"
#include "desktop/cards/CardLabel.h"
#include "desktop/cards/CardList.h"
#include "desktop/cards/CardTemplate.h"
#include "desktop/cards/PictureBox.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

using namespace tessaro::desktop::cards;

namespace {

// The program's card area: the carrier 图片框背板 and the scroll bar at their
// designed places, the card template inside, and the set-up sequence the
// presenter runs at start-up.
struct Form {
    QWidget window;
    PictureBox* carrier = nullptr;
    QScrollBar* scrollBar = nullptr;
    CardTemplate t;
    CardList list;

    Form()
    {
        window.resize(833, 640);
        carrier = new PictureBox(&window);
        carrier->setObjectName(QString::fromUtf8(tessaro::controls::CardArea));
        carrier->setGeometry(-7, 48, 831, 560);
        scrollBar = new QScrollBar(Qt::Vertical, &window);
        scrollBar->setObjectName(QString::fromUtf8(tessaro::controls::CardScrollBar));
        scrollBar->setGeometry(799, 50, 20, 550);
        t = buildCardTemplate(*carrier);
        list.创建_列表载体(carrier);
        list.创建表项_添加图片框({t.图片框子主体});
        list.创建表项_添加图片框({t.图片框商品主图});
        for (QLabel* label : {t.标签商品标题, t.标签平台, t.标签序号, t.标签商品价格, t.标签商品链接1,
                              t.标签商品直达链接, t.标签商品信息, t.标签商品链接2, t.标签商品链接3, t.标签商品链接4,
                              t.标签更新时间, t.标签复制文案, t.标签高度})
            list.创建表项_添加标签({label});
        list.创建_表项(1, 1, scrollBar, t.标签序号, "", "");
        window.show();
    }

    // Appends cards titled "卡片<number>".
    void appendCards(int count)
    {
        for (int i = 0; i < count; ++i) {
            list.插入_表项();
            list.修改_标签标题(t.标签商品标题, list.cardCount(), "卡片" + std::to_string(list.cardCount()));
        }
    }

    QString shown(int cell, QLabel* templateLabel) const
    {
        return static_cast<QLabel*>(list.cellControl(cell, templateLabel))->text();
    }

    // A clone's top edge in the viewport frame's coordinates.
    int topInViewport(int cell, QWidget* templateControl) const
    {
        return list.cellControl(cell, templateControl)->mapTo(list.viewportFrame(), QPoint(0, 0)).y();
    }

    // A wheel notch as the system delivers it (spontaneous, so a notch over
    // a card goes on to the carrier when the card does not take it).
    void wheel(QWidget* target, int notches)
    {
        QWheelEvent event(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // notify, not sendEvent: sendEvent clears the spontaneous flag.
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(target, &event);
    }
};

std::vector<int> cardRange(int first, int last)
{
    std::vector<int> cards(static_cast<std::size_t>(last - first + 1));
    std::iota(cards.begin(), cards.end(), first);
    return cards;
}

} // namespace

class CardListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void setUpGivesTheFormsGeometry();
    void diagnosticsOfMisuse();
    void insertingAtZeroRenumbersTheCards();
    void scrollingToTheEndBindsTheLastCards();
    void wheelStepsAreTruncatedTenthsOfACard();
    void widgetCountStaysFixed();
    void followsTheScrollBar();
    void followsTheScrollBarOnItsScale();
    void trackClickMovesOneVisiblePage();
    void movesDuringThePauseMergeIntoOne();
    void cardNumberOfAClone();
    void cardsTakeNoClicksWhileACardIsInserted();
    void changingAnUnboundCardShowsWhenItScrollsIn();
    void deletingAllStartsAgainAtTheTop();
};

void CardListTest::setUpGivesTheFormsGeometry()
{
    Form form;
    CardList& list = form.list;
    QVERIFY(list.isFinished());
    QVERIFY(list.log().contains("当前设置每行数量为：1个"));
    QCOMPARE(list.perRow(), 1);
    QCOMPARE(list.pitch(), 143);
    QCOMPARE(list.viewportHeight(), 560);
    QCOMPARE(list.viewportFrame()->geometry(), QRect(-7, 48, 831, 560));
    QCOMPARE(form.carrier->parentWidget(), list.viewportFrame());
    QCOMPARE(form.carrier->pos(), QPoint(0, 0));
    QCOMPARE(form.window.findChild<QWidget*>(QString::fromUtf8(tessaro::controls::CardArea)), form.carrier);

    // No cards: the bar rests disabled at 1 of 1.
    QVERIFY(!form.scrollBar->isEnabled());
    QCOMPARE(form.scrollBar->maximum(), 1);
    QCOMPARE(form.scrollBar->value(), 1);

    // The pool is made at the first card: 7 cells of 15 clones, card i in
    // cell i at its row, nested controls at their place inside the body.
    form.appendCards(3);
    QCOMPARE(list.poolCellCount(), 7);
    for (int cell = 1; cell <= 7; ++cell) {
        QWidget* body = list.cellControl(cell, form.t.图片框子主体);
        QCOMPARE(body->pos(), QPoint(5, (cell - 1) * 143));
        QWidget* copyText = list.cellControl(cell, form.t.标签复制文案);
        QCOMPARE(copyText->parentWidget(), body);
        QCOMPARE(copyText->pos(), QPoint(655, 103));
        QCOMPARE(copyText->objectName(), QString::fromUtf8(tessaro::display::CopyTextLabel));
        QCOMPARE(body->isHidden(), cell > 3);
    }
    QVERIFY(!list.cellControl(1, form.t.标签商品链接1)->isHidden());
    QCOMPARE(list.contentHeight(), 560);
    QVERIFY(!form.scrollBar->isEnabled());

    form.appendCards(1);
    QVERIFY(form.scrollBar->isEnabled());
    QCOMPARE(form.scrollBar->maximum(), 4 * 143 - 560);
    QCOMPARE(form.scrollBar->value(), 0);
}

void CardListTest::diagnosticsOfMisuse()
{
    QWidget window;
    auto* carrier = new PictureBox(&window);
    carrier->setObjectName(QStringLiteral("载体"));
    carrier->setGeometry(10, 20, 300, 200);
    auto* outside = new QLabel(&window);
    outside->setObjectName(QStringLiteral("外面的标签"));
    outside->setGeometry(100, 100, 50, 20);
    auto* serial = new QLabel(carrier);
    serial->setObjectName(QStringLiteral("序号"));
    serial->setGeometry(0, 0, 20, 20);
    auto* bar = new QScrollBar(Qt::Vertical, carrier);
    bar->setObjectName(QStringLiteral("滚动条"));
    bar->setGeometry(280, 5, 20, 190);
    QLabel stranger;
    stranger.setObjectName(QStringLiteral("陌生标签"));

    CardList list;
    list.插入_表项();
    QVERIFY(list.创建_列表载体(carrier));
    QVERIFY(!list.创建_列表载体(carrier));
    list.创建_表项(1, 1, nullptr, nullptr, "", "");
    QVERIFY(list.创建表项_添加标签({outside}));
    QCOMPARE(outside->parentWidget(), carrier);
    QCOMPARE(outside->pos(), QPoint(90, 80));
    QVERIFY(!list.创建表项_添加标签({outside}));
    QVERIFY(list.创建表项_添加图片框({carrier}));
    list.插入_表项();
    list.列表_滚动(-1);
    list.创建_表项(1, std::nullopt, bar, serial, "第", "张");
    QCOMPARE(bar->parentWidget(), &window);
    QCOMPARE(bar->pos(), QPoint(290, 25));
    QVERIFY(!list.创建表项_添加标签({&stranger}));
    list.创建_表项(1, 1, bar, serial, "", "");
    list.插入_表项();
    QCOMPARE(list.获取_标签表项序号(&stranger), -1);
    QVERIFY(!list.修改_标签标题(outside, 2, "x"));

    const std::vector<CardListLogEntry> expected{
        {"当前未创建列表载体，请使用 创建_列表载体 方法进行创建", "插入_表项", ""},
        {"已经创建过列表载体，请勿重复添加", "创建_列表载体", "载体"},
        {"当前未创建任何表项组件，请使用 创建表项_添加... 系列方法创建表项组件", "创建_表项", ""},
        {"已将该组件设为列表载体的子组件并调整其绝对位置", "创建表项_添加标签", "外面的标签"},
        {"该组件已被添加到表项组件中，请勿重复添加", "创建表项_添加标签", "外面的标签"},
        {"请勿将列表载体添加到表项组件中", "创建表项_添加图片框", "载体"},
        {"请先使用 创建_列表载体 创建_表项 等方法完成初始化表项再进行插入", "插入_表项", ""},
        {"请先使用 创建_列表载体 创建_表项 等方法完成初始化表项", "列表_滚动", ""},
        {"当前设置每行数量为：1个", "创建_表项", ""},
        {"已将纵向滚动条父组件设置为列表载体之外的父组件并调整其绝对位置", "创建_表项", "滚动条"},
        {"已将该标签加入到表项组件中", "创建_表项", "序号"},
        {"已完成表项创建，无法继续添加其它组件", "创建表项_添加标签", ""},
        {"已完成表项创建，无法再次使用 创建_表项 方法", "创建_表项", ""},
        {"获取表项序号失败，请检查事件组件是否被添加到表项组件中", "获取_标签表项序号", "陌生标签"},
        {"获取索引出错", "修改_标签标题", "外面的标签"},
    };
    const std::vector<CardListLogEntry> entries(list.log().entries().begin(), list.log().entries().end());
    QCOMPARE(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(QString::fromStdString(entries[i].message), QString::fromStdString(expected[i].message));
        QCOMPARE(QString::fromStdString(entries[i].operation), QString::fromStdString(expected[i].operation));
        QCOMPARE(QString::fromStdString(entries[i].control), QString::fromStdString(expected[i].control));
    }
    // The serial label shows prefix, number and suffix.
    QCOMPARE(static_cast<QLabel*>(list.cellControl(1, serial))->text(), QStringLiteral("第1张"));
}

void CardListTest::insertingAtZeroRenumbersTheCards()
{
    Form form;
    CardList& list = form.list;
    form.appendCards(3);
    list.插入_表项(1, 0);
    QVERIFY(list.修改_标签标题(form.t.标签商品标题, 1, "新卡片"));
    list.插入_表项(1, 99); // beyond the count: appended
    QVERIFY(list.修改_标签标题(form.t.标签商品标题, 5, "末尾"));

    QCOMPARE(list.cardCount(), 5);
    const QStringList titles{QStringLiteral("新卡片"), QStringLiteral("卡片1"), QStringLiteral("卡片2"),
                             QStringLiteral("卡片3"), QStringLiteral("末尾")};
    for (int cell = 1; cell <= 5; ++cell) {
        QCOMPARE(form.shown(cell, form.t.标签序号), QString::number(cell));
        QCOMPARE(form.shown(cell, form.t.标签商品标题), titles[cell - 1]);
        QCOMPARE(*list.labelCaption(form.t.标签商品标题, cell), titles[cell - 1]);
    }
    // A fresh card shows the template's captions.
    QCOMPARE(form.shown(1, form.t.标签商品价格), QStringLiteral("商品价格"));
}

void CardListTest::scrollingToTheEndBindsTheLastCards()
{
    Form form;
    CardList& list = form.list;
    form.appendCards(100);
    QCOMPARE(list.boundCards(), cardRange(1, 7));

    list.列表_滚动到尾部();
    QCOMPARE(list.boundCards(), cardRange(94, 100));
    QCOMPARE(list.currentTop(), 560 - 100 * 143);
    QCOMPARE(form.shown(7, form.t.标签商品标题), QStringLiteral("卡片100"));
    QCOMPARE(form.shown(1, form.t.标签序号), QStringLiteral("94"));
    // The last card ends flush with the viewport's bottom.
    QCOMPARE(form.topInViewport(7, form.t.图片框子主体) + 143, 560);
    QCOMPARE(form.scrollBar->value(), form.scrollBar->maximum());
    QVERIFY(!form.carrier->testAttribute(Qt::WA_TransparentForMouseEvents));
}

void CardListTest::wheelStepsAreTruncatedTenthsOfACard()
{
    Form form;
    CardList& list = form.list;
    form.appendCards(10);

    for (int expected : {-42, -84, -126}) {
        form.wheel(form.carrier, -1);
        QCOMPARE(list.targetTop(), expected);
        QCOMPARE(list.currentTop(), expected);
    }
    form.wheel(form.carrier, 1);
    QCOMPARE(list.currentTop(), -83);
    QCOMPARE(form.scrollBar->value(), 83);

    // A notch over a card reaches the carrier as well.
    form.wheel(list.cellControl(1, form.t.标签商品信息), 1);
    QCOMPARE(list.currentTop(), -40);

    // Never above the first card nor below the last.
    for (int i = 0; i < 5; ++i)
        form.wheel(form.carrier, 1);
    QCOMPARE(list.currentTop(), 0);
    for (int i = 0; i < 40; ++i)
        form.wheel(form.carrier, -1);
    QCOMPARE(list.currentTop(), 560 - 10 * 143);

    // The wheel over the scroll bar scrolls the cards once: the bar does not
    // move itself on top of that.
    form.wheel(form.scrollBar, 1);
    QCOMPARE(list.currentTop(), -827); // -870 + 42.9, truncated
    QCOMPARE(form.scrollBar->value(), 827);
}

void CardListTest::widgetCountStaysFixed()
{
    Form form;
    form.appendCards(10);
    const auto atTen = form.window.findChildren<QWidget*>().size();
    form.appendCards(990);
    QCOMPARE(form.list.cardCount(), 1000);
    QCOMPARE(form.window.findChildren<QWidget*>().size(), atTen);
}

void CardListTest::followsTheScrollBar()
{
    Form form;
    CardList& list = form.list;
    form.appendCards(100);
    QCOMPARE(form.scrollBar->maximum(), 100 * 143 - 560);

    form.scrollBar->setValue(1000);
    list.列表_跟随滚动条();
    QCOMPARE(list.currentTop(), -1000);
    QCOMPARE(list.targetTop(), -1000);
    QCOMPARE(list.boundCards(), cardRange(7, 13));
    QCOMPARE(form.shown(1, form.t.标签商品标题), QStringLiteral("卡片7"));
    QCOMPARE(form.topInViewport(1, form.t.图片框子主体), 6 * 143 - 1000);
}

void CardListTest::trackClickMovesOneVisiblePage()
{
    Form form;
    CardList& list = form.list;
    form.appendCards(10);
    // The page step is the viewport, which also sizes the thumb to the share
    // in view; an arrow moves one card.
    QCOMPARE(form.scrollBar->pageStep(), 560);
    QCOMPARE(form.scrollBar->singleStep(), 143);
    form.scrollBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    list.列表_跟随滚动条();
    QCOMPARE(list.currentTop(), -560);
    QCOMPARE(form.scrollBar->value(), 560);

    // On the 0 … 32767 scale the page is the same share of the range.
    form.appendCards(290);
    const int range = 300 * 143 - 560;
    QCOMPARE(form.scrollBar->maximum(), 32767);
    QCOMPARE(form.scrollBar->pageStep(), 560 * 32767 / range);

    // Three cards fill the viewport: the disabled bar's thumb covers the
    // whole track instead of resting at its end.
    list.删除_表项_全部();
    form.appendCards(3);
    QVERIFY(!form.scrollBar->isEnabled());
    QCOMPARE(form.scrollBar->pageStep(), 560);
}

void CardListTest::followsTheScrollBarOnItsScale()
{
    Form form;
    CardList& list = form.list;
    form.appendCards(300);
    const int range = 300 * 143 - 560;
    QCOMPARE(form.scrollBar->maximum(), 32767);

    form.scrollBar->setValue(32767);
    list.列表_跟随滚动条();
    QCOMPARE(list.currentTop(), -range);
    QCOMPARE(list.boundCards(), cardRange(294, 300));
    QCOMPARE(form.scrollBar->value(), 32767);

    // A position stands for its share of the range, and the bar stays there.
    // (Each move comes within the pause after the one before, so the list
    // takes it up when the pause is over.)
    form.scrollBar->setValue(16384);
    list.列表_跟随滚动条();
    QTRY_COMPARE(list.currentTop(), static_cast<int>(-16384LL * range / 32767));
    QVERIFY(qAbs(form.scrollBar->value() - 16384) <= 1);

    form.scrollBar->setValue(1);
    list.列表_跟随滚动条();
    QTRY_COMPARE(list.currentTop(), 0);
}

void CardListTest::movesDuringThePauseMergeIntoOne()
{
    Form form;
    CardList& list = form.list;
    form.appendCards(100);

    // The first move is followed at once, and the call returns without
    // waiting out the pause.
    form.scrollBar->setValue(1000);
    list.列表_跟随滚动条();
    QCOMPARE(list.currentTop(), -1000);

    // Moves during the pause change nothing yet; its end takes up the last.
    form.scrollBar->setValue(2000);
    list.列表_跟随滚动条();
    form.scrollBar->setValue(3000);
    list.列表_跟随滚动条();
    QCOMPARE(list.currentTop(), -1000);
    QTRY_COMPARE(list.currentTop(), -3000);
    QCOMPARE(list.boundCards().front(), 3000 / 143 + 1);
    QCOMPARE(form.shown(1, form.t.标签商品标题), QStringLiteral("卡片%1").arg(3000 / 143 + 1));
}

void CardListTest::cardNumberOfAClone()
{
    Form form;
    CardList& list = form.list;
    form.appendCards(100);
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));

    QWidget* coupon = list.cellControl(5, form.t.标签商品链接1);
    QCOMPARE(list.获取_标签表项序号(coupon), 5);

    // A click on a clone in view reaches the template's handlers with the
    // clone, which tells the card.
    QWidget* second = list.cellControl(2, form.t.标签商品链接1);
    QSignalSpy released(form.t.标签商品链接1, &CardLabel::leftButtonReleased);
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(released.count(), 1);
    QCOMPARE(released.at(0).at(0).value<QWidget*>(), second);
    QCOMPARE(list.获取_标签表项序号(released.at(0).at(0).value<QWidget*>()), 2);

    list.列表_滚动到尾部();
    QCOMPARE(list.获取_标签表项序号(list.cellControl(1, form.t.标签商品链接1)), 94);
    QCOMPARE(list.获取_标签表项序号(list.cellControl(7, form.t.标签复制文案)), 100);
    QCOMPARE(list.获取_标签表项序号(form.scrollBar), -1);
}

void CardListTest::cardsTakeNoClicksWhileACardIsInserted()
{
    Form form;
    form.appendCards(3);
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    QWidget* coupon = form.list.cellControl(1, form.t.标签商品链接1);
    QSignalSpy released(form.t.标签商品链接1, &CardLabel::leftButtonReleased);

    // A click that arrives while the insertion lets events run is not taken.
    QTimer::singleShot(0, &form.window, [coupon] { QTest::mouseClick(coupon, Qt::LeftButton, {}, QPoint(5, 5)); });
    form.list.插入_表项(1, 0);
    QCOMPARE(released.count(), 0);

    // Afterwards the same card takes it.
    QTest::mouseClick(coupon, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(released.count(), 1);
}

void CardListTest::changingAnUnboundCardShowsWhenItScrollsIn()
{
    Form form;
    CardList& list = form.list;
    form.appendCards(100);

    QVERIFY(list.修改_标签标题(form.t.标签商品标题, 50, "第五十张"));
    QVERIFY(list.修改_标签可视(form.t.标签商品链接2, 50, false));
    for (int cell = 1; cell <= 7; ++cell)
        QVERIFY(form.shown(cell, form.t.标签商品标题) != QStringLiteral("第五十张"));

    form.scrollBar->setValue(49 * 143);
    list.列表_跟随滚动条();
    QCOMPARE(list.boundCards().front(), 50);
    QCOMPARE(form.shown(1, form.t.标签商品标题), QStringLiteral("第五十张"));
    QVERIFY(list.cellControl(1, form.t.标签商品链接2)->isHidden());
    QVERIFY(!list.cellControl(2, form.t.标签商品链接2)->isHidden());

    // A bound card changes on screen at once.
    QVERIFY(list.修改_标签标题(form.t.标签商品价格, 51, "9.9元"));
    QCOMPARE(form.shown(2, form.t.标签商品价格), QStringLiteral("9.9元"));

    // No card 101; nothing changes.
    QVERIFY(!list.修改_标签标题(form.t.标签商品标题, 101, "不存在"));
    QVERIFY(!list.修改_标签标题(form.t.标签商品标题, 0, "不存在"));
    QVERIFY(!list.修改_图片框图片(form.t.图片框子主体, 101, "x"));
    QCOMPARE(list.cardCount(), 100);
    QVERIFY(list.log().contains("获取索引出错"));
}

void CardListTest::deletingAllStartsAgainAtTheTop()
{
    Form form;
    CardList& list = form.list;
    form.appendCards(100);
    list.列表_滚动到尾部();

    list.删除_表项_全部();
    QCOMPARE(list.cardCount(), 0);
    QCOMPARE(list.currentTop(), 0);
    QVERIFY(list.boundCards().empty());
    for (int cell = 1; cell <= list.poolCellCount(); ++cell) {
        QVERIFY(list.cellControl(cell, form.t.图片框子主体)->isHidden());
        QVERIFY(list.cellControl(cell, form.t.标签商品标题)->isHidden());
    }
    QVERIFY(!form.scrollBar->isEnabled());
    QCOMPARE(form.scrollBar->maximum(), 1);
    QCOMPARE(form.scrollBar->value(), 1);
    form.wheel(form.carrier, -1);
    QCOMPARE(list.currentTop(), 0);

    form.appendCards(2);
    QCOMPARE(list.boundCards(), cardRange(1, 2));
    QCOMPARE(form.topInViewport(1, form.t.图片框子主体), 0);
    QCOMPARE(form.shown(1, form.t.标签商品标题), QStringLiteral("卡片1"));
    QVERIFY(!list.cellControl(1, form.t.图片框子主体)->isHidden());
}

QTEST_MAIN(CardListTest)
#include "CardListTest.moc"
