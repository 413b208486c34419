// The main window as the user meets it: the designed controls of a first
// start, the states that survive a restart, a search from the window against
// loopback deal sites, and the seam through which workers reach the window.
#include "TestClassTable.h"

#include "settings/ConfigStore.h"
#include "platform/DataDirectoryLock.h"
#include "settings/FirstStartDefaults.h"
#include "controls/HeadlessControlState.h"
#include "controls/MainWindowControls.h"
#include "desktop/DesktopControlState.h"
#include "desktop/DesktopUiDispatcher.h"
#include "desktop/MainWindow.h"
#include "desktop/MessageBoxes.h"
#include "desktop/QtTranslations.h"
#include "desktop/ReportList.h"
#include "desktop/TrayController.h"
#include "display/CardTemplateControls.h"
#include "desktop/cards/CardLabel.h"
#include "desktop/cards/PictureBox.h"
#include "desktop/cards/ResultPresenter.h"
#include "links/HiddenBrowser.h"
#include "search/ResultColumn.h"
#include "search/ResultTable.h"
#include "util/http/HttpClient.h"
#include "util/text/Charset.h"

#include "monitor/ItemRepeats.h"
#include "monitor/MonitorCycle.h"
#include "monitor/MonitorLoop.h"
#include "support/ServiceFake.h"
#include "support/DealSiteServer.h"
#include "support/LoopbackServer.h"
#include "support/desktop/StartedWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

namespace tessaro::test::main_window_test {
namespace {

using desktop::MainWindow;
using test::StartedWindow;

// The six deal-site boxes; a first start ticks each of them.
constexpr std::string_view SiteBoxes[] = {controls::JuchaozhiBox, controls::ManmanbuyBox, controls::ShenmezhidemaiBox,
                                          controls::MeidebiBox,   controls::ZhizhizhiBox, controls::BaicaioBox};
// The five platform boxes, also ticked on a first start.
constexpr std::string_view PlatformBoxes[] = {controls::TaobaoBox, controls::JdBox, controls::PinduoduoBox,
                                              controls::TmallSupermarketBox, controls::OtherPlatformBox};

QString q(std::string_view text)
{
    // The explicit length lets a string_view that is not NUL-terminated convert correctly.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Maps each designed kind to the Qt class the window must build for it. Picture boxes and web
// browsers need only be widgets, and any other kind fails the check; qobject_cast yields null for
// a different class, which converts to false.
bool kindMatches(controls::ControlKind kind, QObject* object)
{
    switch (kind) {
    case controls::ControlKind::Label:
        return qobject_cast<QLabel*>(object);
    case controls::ControlKind::EditBox:
        return qobject_cast<QLineEdit*>(object);
    case controls::ControlKind::Button:
        return qobject_cast<QPushButton*>(object);
    case controls::ControlKind::CheckBox:
        return qobject_cast<QCheckBox*>(object);
    case controls::ControlKind::ListBox:
        return qobject_cast<QListWidget*>(object);
    case controls::ControlKind::ScrollBar:
        return qobject_cast<QScrollBar*>(object);
    case controls::ControlKind::ReportList:
        return qobject_cast<QTreeWidget*>(object);
    case controls::ControlKind::StatusBar:
        return qobject_cast<QStatusBar*>(object);
    case controls::ControlKind::Timer:
        return qobject_cast<QTimer*>(object);
    case controls::ControlKind::PictureBox:
    case controls::ControlKind::WebBrowser:
        return qobject_cast<QWidget*>(object);
    default:
        return false;
    }
}

// A hand-over record of one search generation, as the core's slot is.
class FakeSlot final : public controls::DealCardSlot {
public:
    // It hands out its one card only for its own generation. The count is atomic because
    // acknowledgements may come from a thread other than the one reading it, and card() lets a
    // test fill the card before it is added.
    explicit FakeSlot(std::uint64_t current) : current_(current) { card_.title = "card"; }
    const controls::DealCard* cardFor(std::uint64_t generation) const override
    {
        return generation == current_ ? &card_ : nullptr;
    }
    void acknowledge() override { ++acknowledgements; }
    controls::DealCard& card() { return card_; }

    std::atomic<int> acknowledgements{0};

private:
    std::uint64_t current_;
    controls::DealCard card_;
};

// Every link leads to a shop page of its own.
class ShopBrowser final : public links::HiddenBrowser {
public:
    std::string resolve(const std::string& link, std::stop_token) override
    {
        // Every link resolves at once, without the network, to a shop address ending in the link;
        // the stop token is not consulted.
        return "https://shop.jd.test/for?" + link;
    }
};

class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstStartShowsTheDesignedWindow();
    void bothFrontEndsHoldTheSameControls();
    void statesRoundTripThroughARestart();
    void storedMachineIdIsReused();
    void searchFromTheWindowFillsTheTable();
    void emptyKeywordAsksForOne();
    void workerReachesControlsThroughTheUiThread();
    void closedStateReleasesAWaitingWorker();
    void cardJobsOfAnEarlierSearchAreDroppedAndAcknowledged();
    void linkLabelsOfCardsShowHoverAndPress();
    void windowKeepsItsDesignedSize();
    void cardLinksOpenConvertedAddressesAndCopyTheShareText();
    void couponTextsShowWholeOrElidedWithATooltip();
    void scrollBarShowsNoThumbWhileEveryCardIsInView();
    void messageBoxesSpeakChineseWithAFittingIcon();
    void monitoringBoxRunsPassesUntilUnticked();
    void monitoringIsRefusedWhileAnotherProgramMonitors();
    void anItemOnThreeSitesMakesOneCardNamingTheOtherTwo();
    void whatTheUserTypesIsSavedWithoutAClose();
};

void MainWindowTest::firstStartShowsTheDesignedWindow()
{
    // Each test starts from a fresh data directory, so no Config.data or Settings.ini carries
    // over.
    const std::filesystem::path home = test::freshWindowHome();
    StartedWindow started;
    MainWindow& window = *started.window;
    controls::ControlState& controls = started.controls();

    QCOMPARE(window.windowTitle(), QStringLiteral("Tessaro v1.0"));
    QCOMPARE(window.width(), 833);
    QVERIFY(window.isVisible());
    QVERIFY(!window.popupOpen());
    QCOMPARE(window.startTime(), std::int64_t{3'600'000});

    // Every control the window builds, as designed: kind, name, caption or
    // text, place and start state. The loading picture has moved to -40.
    for (const controls::DesignedControl& designed : controls::mainWindowControls()) {
        // Every designed control must exist under its designed object name and be of the Qt class
        // its kind asks for.
        QObject* object = window.control(designed.name);
        QVERIFY2(object, designed.name.c_str());
        QCOMPARE(object->objectName(), q(designed.name));
        QVERIFY2(kindMatches(designed.kind, object), designed.name.c_str());
        // The machine id is made at start and timers have no text or place, so both skip the
        // remaining checks.
        if (designed.name == controls::MachineIdBox || designed.kind == controls::ControlKind::Timer)
            continue;
        QCOMPARE(controls.text(designed.name), designed.text);
        QCOMPARE(controls.isVisible(designed.name), designed.visible);
        auto* widget = qobject_cast<QWidget*>(object);
        if (designed.name == controls::CardArea) {
            // The card list slides the card area inside a viewport frame
            // that holds its designed place.
            QCOMPARE(widget->pos(), QPoint(0, 0));
            // The card area sits at the origin of its frame, and the frame holds the designed
            // rectangle, 831 by 560 at (-7, 48).
            QCOMPARE(widget->parentWidget()->geometry(), QRect(-7, 48, 831, 560));
            continue;
        }
        // Left positions come from the control state; the loading picture is the one control whose
        // start position differs from its design.
        QCOMPARE(controls.left(designed.name), designed.name == controls::LoadingPicture ? -40 : designed.left);
        // The status bar's size is left out, but its left and top are still compared.
        if (designed.name != controls::MainStatusBar)
            QCOMPARE(widget->geometry().size(), QSize(designed.width, designed.height));
        QCOMPARE(widget->y(), designed.top);
    }
    QCOMPARE(started.widget<QWidget>(controls::SearchButton)->geometry(), QRect(763, 3, 56, 39));
    // The card template lies in the card area, hidden: the cards are its clones.
    const desktop::cards::CardTemplate& card = window.presenter()->cardTemplate();
    // The template's picture frame lies in the card area and stays hidden, and no card exists yet.
    QCOMPARE(card.图片框子主体->parentWidget(), started.widget<QWidget>(controls::CardArea));
    QVERIFY(card.图片框子主体->isHidden());
    QCOMPARE(window.presenter()->cardList().cardCount(), 0);
    // The update notice count box has been moved into the card area at start.
    QCOMPARE(started.widget<QObject>(controls::UpdateNoticeCountBox)->parent()->objectName(), q(controls::CardArea));

    QCOMPARE(controls.text(controls::KeywordBox), std::string("尿不湿"));
    QCOMPARE(controls.text(controls::LowerPriceBox), std::string("0"));
    QCOMPARE(controls.text(controls::MonitorMinPriceBox), std::string("0"));
    QCOMPARE(controls.text(controls::IntervalBox), std::string("1"));
    QCOMPARE(controls.text(controls::MainStatusBar), std::string("欢迎使用"));
    for (std::string_view box : SiteBoxes)
        QVERIFY2(controls.isChecked(box), std::string(box).c_str());
    for (std::string_view box : PlatformBoxes)
        QVERIFY2(controls.isChecked(box), std::string(box).c_str());
    // Monitoring and both price switches start unticked.
    for (std::string_view box : {controls::StartMonitoringBox, controls::PriceSwitch, controls::MonitorPriceSwitch})
        QVERIFY2(!controls.isChecked(box), std::string(box).c_str());

    // MachineId is made, kept hidden and shown nowhere.
    QVERIFY(!controls.text(controls::MachineIdBox).empty());
    // Hidden although it holds a value.
    QVERIFY(!controls.isVisible(controls::MachineIdBox));

    // The monitor list: check boxes, eight columns as designed, rows 26 high.
    auto* list = started.widget<desktop::ReportList>(controls::MonitorReportList);
    // Each row of the monitor list carries a check box; the eight header texts and widths are
    // compared column by column.
    QVERIFY(list->hasCheckBoxes());
    const QStringList headers{QStringLiteral("No."),      QStringLiteral("监控词"),   QStringLiteral("过滤词"),
                              QStringLiteral("最低价格"), QStringLiteral("最高价格"), QStringLiteral("筛选平台"),
                              QStringLiteral("筛选电商"), QStringLiteral("推送方式")};
    const int widths[] = {40, 80, 80, 60, 60, 80, 60, 100};
    QCOMPARE(list->columnCount(), 8);
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(list->headerItem()->text(i), headers[i]);
        QCOMPARE(list->columnWidth(i), widths[i]);
    }
    // A row is added so that a row height can be measured; its first field, 1, ticks it.
    controls.appendRow(controls::MonitorReportList, controls::ReportRow{1, {"1", "a"}});
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // visualItemRect needs a laid-out, exposed window, and QTRY_COMPARE polls while events run
    // until the height reads 26.
    QTRY_COMPARE(list->visualItemRect(list->topLevelItem(0)).height(), 26);

    // A first start writes nothing until the window closes.
    QVERIFY(!std::filesystem::exists(home / "Config.data"));
}

void MainWindowTest::bothFrontEndsHoldTheSameControls()
{
    test::freshWindowHome();
    StartedWindow started;
    controls::ControlState& desktop = started.controls();
    // The headless front end's controls on a first start, as tessaro-cli
    // makes them.
    controls::HeadlessControlState headless(display::mainWindowWithCardTemplate());
    // A default-built headless state leaves the platform boxes unticked, so the first-start
    // defaults must be applied for the check states to match the window's.
    settings::applyFirstStartDefaults(headless);

    // Same names, in the same order, on both front ends.
    QCOMPARE(desktop.controlNames(), headless.controlNames());
    for (const std::string& name : headless.controlNames()) {
        // MachineId is made by the window's start only.
        if (name == controls::MachineIdBox)
            continue;
        QVERIFY2(desktop.text(name) == headless.text(name), name.c_str());
        QVERIFY2(desktop.isChecked(name) == headless.isChecked(name), name.c_str());
    }
    // The card template is the window's, with its designed captions.
    QCOMPARE(desktop.text(display::CardTitleLabel), std::string("标题"));
    // The control found under the card title name is the template's own label object, not a copy.
    QCOMPARE(started.window->control(display::CardTitleLabel),
             static_cast<QObject*>(started.window->presenter()->cardTemplate().标签商品标题));
}

void MainWindowTest::statesRoundTripThroughARestart()
{
    const std::filesystem::path home = test::freshWindowHome();
    std::string machineId;
    // Two monitor rules, the first ticked and the second not; the second holds a leading space, a
    // "|" and a CRLF inside cells, all of which must come back unchanged.
    const std::vector<controls::ReportRow> rules{
        {1, {"1", "奶粉", "", "10", "99", "什么值得买 白菜哦", "京东", "电脑端提醒"}},
        {0, {"2", "纸尿裤", "拉拉裤", "", "", " 慢慢买", "淘宝", "即时达|k\r\ney"}},
    };
    {
        StartedWindow started;
        controls::ControlState& controls = started.controls();
        // The spaces around the keyword are gone after the restart.
        controls.setText(controls::KeywordBox, "  奶粉  ");
        controls.setChecked(controls::ManmanbuyBox, false);
        controls.setChecked(controls::OtherPlatformBox, false);
        controls.setChecked(controls::PriceSwitch, true);
        controls.setText(controls::UpperPriceBox, "99");
        controls.setText(controls::IntervalBox, "5");
        controls.setChecked(controls::StartMonitoringBox, true);
        for (const controls::ReportRow& row : rules)
            controls.appendRow(controls::MonitorReportList, row);
        // A result row, which must not survive the restart.
        controls.appendRow(controls::ResultReportList, controls::ReportRow{0, {"not kept"}});
        machineId = controls.text(controls::MachineIdBox);

        // Closing succeeds, the window exits with code 0, and only then does Config.data exist.
        QVERIFY(started.window->close());
        QCOMPARE(started.exitCode, std::optional<int>(0));
        QVERIFY(std::filesystem::exists(home / "Config.data"));
    }
    StartedWindow restarted;
    controls::ControlState& controls = restarted.controls();
    QCOMPARE(controls.text(controls::KeywordBox), std::string("奶粉"));
    QVERIFY(!controls.isChecked(controls::ManmanbuyBox));
    QVERIFY(!controls.isChecked(controls::OtherPlatformBox));
    // A box left alone keeps its first-start tick through the save and load.
    QVERIFY(controls.isChecked(controls::JdBox));
    QVERIFY(controls.isChecked(controls::PriceSwitch));
    QCOMPARE(controls.text(controls::UpperPriceBox), std::string("99"));
    QCOMPARE(controls.text(controls::IntervalBox), std::string("5"));
    QVERIFY(controls.isChecked(controls::StartMonitoringBox));
    // The machine id read before closing is kept, not made again.
    QCOMPARE(controls.text(controls::MachineIdBox), machineId);
    QCOMPARE(controls.rows(controls::MonitorReportList), rules);
    auto* list = restarted.widget<QTreeWidget>(controls::MonitorReportList);
    // The rows' first field comes back as the check state: 1 ticked, 0 unticked.
    QCOMPARE(list->topLevelItem(0)->checkState(0), Qt::Checked);
    QCOMPARE(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
    QVERIFY(controls.rows(controls::ResultReportList).empty());
}

void MainWindowTest::storedMachineIdIsReused()
{
    const std::filesystem::path home = test::freshWindowHome();
    // A Config.data in GB18030 with CRLF line ends, holding only the machine id line.
    std::ofstream(home / "Config.data", std::ios::binary)
        << util::toGb18030("[Set]\r\n编辑框识别id=stored-machine-42\r\n");
    StartedWindow started;
    // The stored id is used instead of a new one.
    QCOMPARE(started.controls().text(controls::MachineIdBox), std::string("stored-machine-42"));
    // Config.data exists, so the boxes keep their designed state: unticked.
    QVERIFY(!started.controls().isChecked(controls::JdBox));
}

void MainWindowTest::searchFromTheWindowFillsTheTable()
{
    const std::filesystem::path home = test::freshWindowHome();
    std::string caFile;
    // The server reports the path of its certificate authority file through this callback, and
    // that path goes into Settings.ini below.
    test::DealSiteServer sites{[&caFile](const std::string& file) { caFile = file; }};
    QVERIFY(sites.running());
    const std::string page = sites.fixture("juchaozhi/results.html");
    // Every search request to this path gets the fixture page.
    sites.tls().route("/index_search.jsp/index_search.jsp",
                      [&page](const httplib::Request&, httplib::Response& response) {
                          response.set_content(page, "text/html; charset=utf-8");
                      });
    // Pictures longer than 20 bytes, so that the cards show them.
    sites.tls().route(R"(/pic/(.+))", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content("picture bytes of " + request.matches[1].str(), "image/jpeg");
    });
    // The window trusts the sites' authority through its own setting.
    std::ofstream(home / "Settings.ini") << sites.settingsText() << "TlsCaFile=" << caFile << "\n";

    StartedWindow started;
    controls::ControlState& controls = started.controls();
    for (std::string_view box : SiteBoxes)
        controls.setChecked(box, box == controls::JuchaozhiBox);
    controls.setText(controls::KeywordBox, "奶粉");

    // The event loop keeps running while the workers hand over their cards.
    int ticks = 0;
    // Counts timer ticks during the search; a positive count shows the UI thread kept handling
    // events instead of blocking.
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&ticks] { ++ticks; });
    heartbeat.start(5);

    auto* button = started.widget<QPushButton>(controls::SearchButton);
    QTest::mouseClick(button, Qt::LeftButton);
    // While the search runs the button reads stop, and it returns to search once the status bar
    // reports the count.
    QCOMPARE(button->text(), QStringLiteral("停止"));
    // Starting a search copies the keyword into the monitor words box.
    QCOMPARE(controls.text(controls::MonitorWordsBox), std::string("奶粉"));
    QTRY_COMPARE_WITH_TIMEOUT(controls.text(controls::MainStatusBar), std::string("搜索完毕，共找到5条信息"), 20000);
    QCOMPARE(button->text(), QStringLiteral("搜索"));
    QVERIFY(!controls.isVisible(controls::LoadingPicture));
    QVERIFY(ticks > 0);

    // Card k shows row k-1: captions, picture, and no coupon labels for a
    // site that has none.
    auto expectCardsShowRows = [&started] {
        const search::ResultTable& table = started.window->resultTable();
        const desktop::cards::ResultPresenter& presenter = *started.window->presenter();
        const desktop::cards::CardTemplate& t = presenter.cardTemplate();
        const desktop::cards::CardList& cards = presenter.cardList();
        QCOMPARE(table.rowCount(), 5);
        QCOMPARE(cards.cardCount(), 5);
        for (int k = 1; k <= 5; ++k) {
            const std::string title = table.cell(k - 1, search::ResultColumn::Title);
            QCOMPARE(cards.labelCaption(t.标签商品标题, k), std::optional<QString>(q(title)));
            QCOMPARE(cards.labelCaption(t.标签商品价格, k),
                     std::optional<QString>(q(table.cell(k - 1, search::ResultColumn::PriceText))));
            QCOMPARE(cards.labelCaption(t.标签序号, k), std::optional<QString>(QString::number(k)));
            // The coupon link is hidden and the direct link shown.
            QCOMPARE(cards.labelVisible(t.标签商品链接1, k), std::optional<bool>(false));
            QCOMPARE(cards.labelVisible(t.标签商品直达链接, k), std::optional<bool>(true));
            const std::string url = table.cell(k - 1, search::ResultColumn::PictureUrl);
            // The expected bytes are built from the picture URL's last path segment: a URL ending
            // in /pic/a.jpg expects "picture bytes of a.jpg".
            QCOMPARE(cards.picture(t.图片框商品主图, k),
                     std::optional<QByteArray>(QByteArray::fromStdString("picture bytes of "
                                                                         + url.substr(url.rfind('/') + 1))));
        }
    };
    expectCardsShowRows();
    QCOMPARE(started.window->resultTable().cell(0, search::ResultColumn::Title),
             std::string("飞鹤 星飞帆 幼儿奶粉 3段 700g"));

    // Enter in the keyword box presses the button: the same search again.
    auto* keyword = started.widget<QLineEdit>(controls::KeywordBox);
    // Return in the keyword box starts the search just as the button does.
    QTest::keyClick(keyword, Qt::Key_Return);
    QCOMPARE(button->text(), QStringLiteral("停止"));
    QTRY_COMPARE_WITH_TIMEOUT(controls.text(controls::MainStatusBar), std::string("搜索完毕，共找到5条信息"), 20000);
    // The first search's cards were removed, not added to.
    expectCardsShowRows();
}

void MainWindowTest::emptyKeywordAsksForOne()
{
    test::freshWindowHome();
    StartedWindow started;
    // An empty keyword makes the search ask for one instead of starting.
    started.controls().setText(controls::KeywordBox, "");
    // The answer is set before the click, so the box returns at once.
    started.window->messageBoxes().setNextAnswer(controls::MessageBoxAnswer::Ok);
    QTest::mouseClick(started.widget<QPushButton>(controls::SearchButton), Qt::LeftButton);

    const auto& shown = started.window->messageBoxes().shown();
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].text, std::string("请先输入想要搜索的关键词"));
    QCOMPARE(shown[0].title, std::string("注意"));
    // The button never switched to stop and the status bar kept its start text, so no search
    // began.
    QCOMPARE(started.widget<QPushButton>(controls::SearchButton)->text(), QStringLiteral("搜索"));
    QCOMPARE(started.controls().text(controls::MainStatusBar), std::string("欢迎使用"));
}

void MainWindowTest::workerReachesControlsThroughTheUiThread()
{
    test::freshWindowHome();
    StartedWindow started;
    controls::ControlState& controls = started.controls();
    // Watches the widget: a textChanged on any thread other than the UI thread is recorded.
    auto* edit = started.widget<QLineEdit>(controls::MonitorWordsBox);
    std::atomic<bool> offUiThread{false};
    QObject::connect(edit, &QLineEdit::textChanged, [&offUiThread] {
        if (QThread::currentThread() != qApp->thread())
            offUiThread = true;
    });

    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) {
            const std::string text = "词" + std::to_string(i);
            // Each write from the worker is read back at once; a mismatch would mean the write had
            // not taken effect when setText returned.
            controls.setText(controls::MonitorWordsBox, text);
            if (controls.text(controls::MonitorWordsBox) != text)
                ++mismatches;
            controls.setChecked(controls::TaobaoBox, i % 2 == 0);
            if (controls.isChecked(controls::TaobaoBox) != (i % 2 == 0))
                ++mismatches;
        }
        controls.setText(controls::MainStatusBar, "来自工作线程");
        controls.setVisible(controls::LoadingPicture, true);
        done = true;
    });
    // QTRY keeps the event loop running, which the worker's calls need; joining the worker first
    // would leave them waiting.
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 20000);
    worker.join();
    QCOMPARE(mismatches.load(), 0);
    // Every widget change ran on the UI thread.
    QVERIFY(!offUiThread.load());
    // The UI thread reads what the worker wrote, directly.
    QCOMPARE(edit->text(), QStringLiteral("词199"));
    QCOMPARE(controls.text(controls::MainStatusBar), std::string("来自工作线程"));
    QVERIFY(controls.isVisible(controls::LoadingPicture));
}

void MainWindowTest::closedStateReleasesAWaitingWorker()
{
    test::freshWindowHome();
    QWidget window;
    // A bare widget with one edit box whose object name is the keyword box's; the state finds the
    // box by that name.
    auto* edit = new QLineEdit(QStringLiteral("text"), &window);
    edit->setObjectName(q(controls::KeywordBox));
    desktop::DesktopControlState controls(
        window, {controls::DesignedControl{controls::KeywordBox, controls::ControlKind::EditBox}});

    // The UI thread does not process events here, as when it is busy
    // tearing the window down: the worker's read waits until the state is
    // closed, then reads as empty.
    std::atomic<bool> returned{false};
    std::string seen = "unset";
    std::thread worker([&] {
        seen = controls.text(controls::KeywordBox);
        returned = true;
    });
    // The UI thread sleeps without handling events, so the worker's read stays blocked.
    QThread::msleep(50);
    QVERIFY(!returned.load());
    // close releases the waiting read, which then returns empty.
    controls.close();
    worker.join();
    QCOMPARE(seen, std::string());
    // Later reads from workers do not wait at all; the UI thread still reads.
    std::thread([&] { seen = controls.text(controls::KeywordBox); }).join();
    QCOMPARE(seen, std::string());
    // The UI thread still reads the widget itself, which has kept its text.
    QCOMPARE(controls.text(controls::KeywordBox), std::string("text"));
}

void MainWindowTest::cardJobsOfAnEarlierSearchAreDroppedAndAcknowledged()
{
    QWidget owner;
    desktop::MessageBoxes boxes(owner);
    desktop::DesktopUiDispatcher dispatcher(boxes);
    std::vector<std::string> built;
    // The job dereferences cardFor unchecked, so it relies on the dispatcher acknowledging a stale
    // generation itself instead of running the job.
    dispatcher.setCardJobs(
        [&built](controls::DealCardSlot& slot, std::uint64_t generation) {
            built.push_back(slot.cardFor(generation)->title);
            slot.acknowledge();
        },
        {});

    FakeSlot slot(7);
    // Asked for from a worker; the job runs later on the UI thread.
    std::thread([&] {
        // Generation 6 is stale and generation 7 is current.
        dispatcher.addDealCard(slot, 6);
        dispatcher.addDealCard(slot, 7);
    }).join();
    // The worker has finished, yet nothing is acknowledged: both jobs wait for the UI thread.
    QCOMPARE(slot.acknowledgements.load(), 0);
    // Once events run both jobs are acknowledged, and only the current generation built a card.
    QTRY_COMPARE(slot.acknowledgements.load(), 2);
    QCOMPARE(built, std::vector<std::string>{"card"});

    // A job still queued when the window goes away acknowledges as well, and
    // so does one asked for after that.
    dispatcher.addDealCard(slot, 7);
    // close acknowledges the job still queued without building it, making 3; a job asked for
    // afterwards is acknowledged at once, making 4.
    dispatcher.close();
    QCOMPARE(slot.acknowledgements.load(), 3);
    dispatcher.addDealCard(slot, 7);
    QCOMPARE(slot.acknowledgements.load(), 4);
    // Still only the one card built before close.
    QCOMPARE(built.size(), std::size_t{1});
}

void MainWindowTest::linkLabelsOfCardsShowHoverAndPress()
{
    test::freshWindowHome();
    StartedWindow started;
    desktop::cards::ResultPresenter& presenter = *started.window->presenter();
    FakeSlot slot(1);
    // A current-generation job, so one card is shown.
    presenter.addDealCard(slot, 1);
    QCOMPARE(presenter.cardList().cardCount(), 1);

    // The direct link of the first card, as the user sees it: a clone of
    // the template label.
    QWidget* link = presenter.cardList().cellControl(1, presenter.cardTemplate().标签商品直达链接);
    QVERIFY(link);
    QEvent enter(QEvent::Enter);
    // Enter sets the hovered property and a pointing-hand cursor; press and release set and clear
    // pressed, and Leave clears hovered.
    QApplication::sendEvent(link, &enter);
    QCOMPARE(link->property("hovered").toBool(), true);
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mousePress(link, Qt::LeftButton);
    QCOMPARE(link->property("pressed").toBool(), true);
    QTest::mouseRelease(link, Qt::LeftButton);
    QCOMPARE(link->property("pressed").toBool(), false);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    QCOMPARE(link->property("hovered").toBool(), false);

    // A plain caption of the card has no such states.
    QWidget* price = presenter.cardList().cellControl(1, presenter.cardTemplate().标签商品价格);
    QApplication::sendEvent(price, &enter);
    // The price label never gets a hovered property at all, so the value is invalid rather than
    // false.
    QVERIFY(!price->property("hovered").isValid());
}

void MainWindowTest::windowKeepsItsDesignedSize()
{
    test::freshWindowHome();
    StartedWindow started;
    MainWindow& window = *started.window;
    // The fixed size is the shown width by the client height.
    const QSize designed(controls::ShownWidth, controls::ClientHeight);
    QCOMPARE(window.size(), designed);
    // Neither larger (the auxiliary controls would show) nor smaller (the
    // search button would be cut off).
    for (const QSize attempt :
         {QSize(1600, 1000), QSize(400, 300), QSize(controls::DesignedWidth, controls::ClientHeight)}) {
        // Every resize, the designed width included, leaves the size unchanged.
        window.resize(attempt);
        QCOMPARE(window.size(), designed);
    }
    QCOMPARE(window.minimumSize(), designed);
    QCOMPARE(window.maximumSize(), designed);
}

void MainWindowTest::cardLinksOpenConvertedAddressesAndCopyTheShareText()
{
    const std::filesystem::path home = test::freshWindowHome();
    test::ServiceFake service;
    QVERIFY(service.running());
    // The conversion service answers with a converted address in <url> and a code in <tkl>.
    service.setConversionReply("<url>https://u.test/converted</url><tkl>P</tkl>");
    std::ofstream(home / "Settings.ini") << "[Settings]\nServiceHost=" << service.baseUrl() << "\n";

    ShopBrowser browser;
    MainWindow::Options options;
    // The window uses this browser in place of its own, so link resolution needs no web engine.
    options.hiddenBrowser = &browser;
    StartedWindow started(std::move(options));
    std::vector<QUrl> opened;
    // Opened addresses are collected instead of being handed to the system.
    started.window->dispatcher().setAddressOpener([&opened](const QUrl& url) { opened.push_back(url); });

    search::ResultRow row;
    row[search::ResultColumn::Title] = "花王 拉拉裤";
    row[search::ResultColumn::PriceText] = "59元";
    row[search::ResultColumn::PlatformText] = "京东";
    row[search::ResultColumn::DealLink] = "https://deals.test/p/1";
    row[search::ResultColumn::DirectLink] = "https://go.deals.test/1";
    row[search::ResultColumn::CouponUrl1] = "https://coupon.test/1";
    row[search::ResultColumn::CouponText1] = "满300减50";
    search::ResultTable& table = started.window->resultTable();
    // The row goes in under the table's current generation, and appendRow reports that it was
    // accepted.
    QVERIFY(table.appendRow(row, table.currentGeneration()));
    desktop::cards::ResultPresenter& presenter = *started.window->presenter();
    FakeSlot slot(1);
    // The first coupon text is set, so the first coupon label shows it.
    slot.card().couponText = {"满300减50", "", "", ""};
    presenter.addDealCard(slot, 1);
    const desktop::cards::CardTemplate& t = presenter.cardTemplate();
    const auto clone = [&](QLabel* templateLabel) { return presenter.cardList().cellControl(1, templateLabel); };

    // The window stays live while the action waits for the service.
    QTest::mouseClick(clone(t.标签商品链接1), Qt::LeftButton);
    QTest::mouseClick(clone(t.标签商品直达链接), Qt::LeftButton);
    QTest::mouseDClick(clone(t.标签商品标题), Qt::LeftButton);
    // The coupon link and the direct link both open the converted address from the service; a
    // double click on the title opens the deal link as it is.
    QCOMPARE(opened, (std::vector<QUrl>{QUrl(QStringLiteral("https://u.test/converted")),
                                        QUrl(QStringLiteral("https://u.test/converted")),
                                        QUrl(QStringLiteral("https://deals.test/p/1"))}));
    // The loading picture is hidden again once the actions are done.
    QVERIFY(!started.widget<QWidget>(controls::LoadingPicture)->isVisible());

    started.window->messageBoxes().setNextAnswer(controls::MessageBoxAnswer::Ok);
    QTest::mouseClick(clone(t.标签复制文案), Qt::LeftButton);
    // The share text joins the title, the price, the coupon text with the converted address, the
    // link line and the code line from <tkl>, separated by CRLF.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("花王 拉拉裤\r\n59元\r\n满300减50 https://u.test/converted\r\n"
                            "商品链接：https://u.test/converted\r\n口令：P"));
    // Copying ends with a box titled with the copy outcome.
    QCOMPARE(started.window->messageBoxes().shown().back().title, std::string("复制成功"));
}

void MainWindowTest::couponTextsShowWholeOrElidedWithATooltip()
{
    test::freshWindowHome();
    StartedWindow started;
    desktop::cards::ResultPresenter& presenter = *started.window->presenter();
    const QString whole = QStringLiteral("领券满300减50");
    const QString tooLong = QStringLiteral("领券满3000减500，每个账号限领一张，限前1000名");
    FakeSlot slot(1);
    slot.card().couponText = {whole.toStdString(), tooLong.toStdString(), "", ""};
    presenter.addDealCard(slot, 1);

    const auto* first = qobject_cast<desktop::cards::CardLabel*>(
        presenter.cardList().cellControl(1, presenter.cardTemplate().标签商品链接1));
    const auto* second = qobject_cast<desktop::cards::CardLabel*>(
        presenter.cardList().cellControl(1, presenter.cardTemplate().标签商品链接2));
    QVERIFY(first && second);
    QCOMPARE(first->text(), whole);
    // A coupon text that fits is shown whole, with no tooltip.
    QVERIFY(first->toolTip().isEmpty());
    // Shortened at its end only, the whole text in the tooltip and in the
    // card's records.
    QVERIFY(second->text().endsWith(QChar(0x2026)));
    // chopped(1) drops the ellipsis, leaving the prefix of the whole text that was kept.
    QVERIFY(tooLong.startsWith(second->text().chopped(1)));
    // The shortened text fits the label's contents width.
    QVERIFY(second->fontMetrics().horizontalAdvance(second->text()) <= second->contentsRect().width());
    QCOMPARE(second->toolTip(), tooLong);
    QCOMPARE(second->caption(), tooLong);
    QCOMPARE(presenter.cardList().labelCaption(presenter.cardTemplate().标签商品链接2, 1), tooLong);
}

void MainWindowTest::scrollBarShowsNoThumbWhileEveryCardIsInView()
{
    test::freshWindowHome();
    StartedWindow started;
    desktop::cards::ResultPresenter& presenter = *started.window->presenter();
    FakeSlot slot(1);
    // Three cards, few enough for all of them to be in view.
    for (int i = 0; i < 3; ++i)
        presenter.addDealCard(slot, 1);
    auto* bar = started.widget<QScrollBar>(controls::CardScrollBar);
    // With nothing to scroll, the bar is disabled.
    QVERIFY(!bar->isEnabled());

    // The thumb's colour, searched for pixel by pixel in a rendering of the bar.
    const QColor thumb(0xc9, 0xce, 0xd6);
    const auto showsThumb = [&] {
        const QImage image = bar->grab().toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) == thumb)
                    return true;
            }
        }
        return false;
    };
    QVERIFY(!showsThumb());
    // The same bar enabled does show its thumb: the check sees one.
    bar->setEnabled(true);
    // Enabling the same bar draws the thumb, which proves the scan can find it.
    QVERIFY(showsThumb());
}

void MainWindowTest::messageBoxesSpeakChineseWithAFittingIcon()
{
    // Installs Qt's own translations, so the standard buttons get Chinese texts.
    QVERIFY(desktop::installQtTranslations(*qApp));
    struct Case {
        std::string_view text;
        std::string_view title;
        controls::MessageBoxButtons buttons;
        QMessageBox::Icon icon;
        std::vector<std::string_view> buttonTexts;
        // What the box itself says: a message that stands only in the title,
        // or a question asked there, is readable without the title bar.
        std::string_view boxText;
    };
    // Each case gives the box's text and title, the expected icon, the button texts and what the
    // box shows. A warning or information box with both parts shows the text alone, and a box with
    // an empty text shows the title. A question with both parts shows the title, a blank line and
    // the text.
    const Case cases[] = {
        {"请先输入想要搜索的关键词",
         "注意",
         controls::MessageBoxButtons::Ok,
         QMessageBox::Warning,
         {"确定"},
         "请先输入想要搜索的关键词"},
        {"", "设置失败", controls::MessageBoxButtons::Ok, QMessageBox::Warning, {"确定"}, "设置失败"},
        {"", "设置成功", controls::MessageBoxButtons::Ok, QMessageBox::Information, {"确定"}, "设置成功"},
        {"",
         "已经取消开机启动",
         controls::MessageBoxButtons::Ok,
         QMessageBox::Information,
         {"确定"},
         "已经取消开机启动"},
        {"",
         "发送失败，请换个时间再试或其它方式联系我们",
         controls::MessageBoxButtons::Ok,
         QMessageBox::Warning,
         {"确定"},
         "发送失败，请换个时间再试或其它方式联系我们"},
        {"已经复制到剪辑版",
         "复制成功",
         controls::MessageBoxButtons::Ok,
         QMessageBox::Information,
         {"确定"},
         "已经复制到剪辑版"},
        {"新版本说明<b>x</b>",
         "发现新版本，是否下载？",
         controls::MessageBoxButtons::OkCancel,
         QMessageBox::Question,
         {"确定", "取消"},
         "发现新版本，是否下载？\n\n新版本说明<b>x</b>"},
        {"",
         "发现新版本，是否下载？",
         controls::MessageBoxButtons::OkCancel,
         QMessageBox::Question,
         {"确定", "取消"},
         "发现新版本，是否下载？"},
        {"需要设置开机启动本软件吗？",
         "",
         controls::MessageBoxButtons::YesNoCancel,
         QMessageBox::Question,
         {"是", "否", "取消"},
         "需要设置开机启动本软件吗？"},
    };
    for (const Case& c : cases) {
        const auto box = desktop::MessageBoxes::build(c.text, c.title, c.buttons, nullptr);
        QCOMPARE(box->icon(), c.icon);
        // Plain text format, so the <b> markup in one case is shown literally.
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), q(c.boxText));
        // Everything goes into the main text, and the informative text stays empty.
        QVERIFY(box->informativeText().isEmpty());
        const QList<QAbstractButton*> buttons = box->buttons();
        QCOMPARE(static_cast<std::size_t>(buttons.size()), c.buttonTexts.size());
        for (const std::string_view expected : c.buttonTexts) {
            // Qt's Chinese texts carry the mnemonic after the word: "是(&Y)".
            const bool found = std::any_of(buttons.begin(), buttons.end(), [&](QAbstractButton* button) {
                // Matched by prefix, since the translated texts carry a mnemonic after the word.
                return button->text().startsWith(q(expected));
            });
            QVERIFY2(found, std::string(expected).c_str());
        }
    }
}

void MainWindowTest::monitoringBoxRunsPassesUntilUnticked()
{
    const std::filesystem::path home = test::freshWindowHome();
    test::ServiceFake service;
    test::FeedEntry deal;
    deal.biaoti = "%E8%8B%B9%E6%9E%9C+15"; // 苹果 15
    deal.yuanlianjie = "https://deal.test/p/1";
    deal.dspt = "京东";
    deal.xspt = "白菜哦";
    deal.zhidalianjie = "https://go.test/1";
    deal.gxshijian = "2024-05-12+10:30:00";
    service.setFeed({deal});
    std::ofstream(home / "Settings.ini")
        << "[Settings]\nServiceHost=" << service.baseUrl() << "\nBackupHost=http://127.0.0.1:1\n";

    MainWindow::Options options;
    // No sound is played and the popup area is fixed, so the test depends on neither speakers nor
    // screen.
    options.playAlertSound = [](const std::filesystem::path&) {};
    options.popupArea = [] { return QRect(0, 0, 1920, 1040); };
    StartedWindow started(std::move(options));
    controls::ControlState& controls = started.controls();
    // One ticked monitor rule for the keyword, with its site and shop filters.
    controls.appendRow(controls::MonitorReportList, {1, {"1", "苹果", "", "", "", "白菜哦", "京东", "电脑端提醒"}});
    controls.setText(controls::IntervalBox, "5");
    // Ticking the box starts the loop.
    started.widget<QCheckBox>(controls::StartMonitoringBox)->click();

    // Long after start-up: the first pass runs at once and alerts.
    QTRY_VERIFY_WITH_TIMEOUT(started.window->popupNotifier() != nullptr, 20000);
    QCOMPARE(started.window->resultTable().rowCount(), 1);
    QCOMPARE(started.window->monitorCycle()->popupTitleText(), std::string("找到1条相关记录"));
    QVERIFY(started.window->monitorLoop()->isRunning());
    // The card names the shop and the site as a search card does; the row
    // keeps the class that link conversion reads.
    desktop::cards::ResultPresenter& presenter = *started.window->presenter();
    const auto* platform = qobject_cast<desktop::cards::CardLabel*>(
        presenter.cardList().cellControl(1, presenter.cardTemplate().标签平台));
    QVERIFY(platform);
    // Shop and site are joined by a space.
    QCOMPARE(platform->caption(), q("京东 白菜哦"));
    // The table row keeps the shop alone.
    QCOMPARE(started.window->resultTable().cell(0, search::ResultColumn::PlatformText), std::string("京东"));

    // Unticking ends the five-minute wait at once.
    started.widget<QCheckBox>(controls::StartMonitoringBox)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!started.window->monitorLoop()->isRunning(), 20000);
    // A single feed request shows that only the first pass ran before the loop stopped.
    QCOMPARE(service.feedRequests(), std::size_t{1});
}

void MainWindowTest::anItemOnThreeSitesMakesOneCardNamingTheOtherTwo()
{
    const std::filesystem::path home = test::freshWindowHome();
    test::ServiceFake service;
    std::vector<test::FeedEntry> feed;
    // Three entries for one item, one per site, priced ¥92, ¥89.9 and ¥88.
    for (const auto& [n, site, price] :
         std::vector<std::tuple<std::string, std::string, std::string>>{{"3", "值值值", "¥92"},
                                                                        {"2", "白菜哦", "¥89.9"},
                                                                        {"1", "什么值得买", "¥88"}}) {
        test::FeedEntry deal;
        deal.biaoti = "%E8%8B%B9%E6%9E%9C+15"; // 苹果 15
        deal.yuanlianjie = "https://deal.test/p/" + n;
        deal.jiage = price;
        deal.dspt = "京东";
        deal.xspt = site;
        deal.zhidalianjie = "https://item.jd.com/100012.html?from=" + n;
        deal.neirong = "%E5%A5%BD%E4%BB%B7"; // 好价
        deal.gxshijian = "2024-05-12+10:30:00";
        feed.push_back(deal);
    }
    service.setFeed(feed);
    std::ofstream(home / "Settings.ini")
        << "[Settings]\nServiceHost=" << service.baseUrl() << "\nBackupHost=http://127.0.0.1:1\n";

    MainWindow::Options options;
    options.playAlertSound = [](const std::filesystem::path&) {};
    options.popupArea = [] { return QRect(0, 0, 1920, 1040); };
    StartedWindow started(std::move(options));
    controls::ControlState& controls = started.controls();
    // The rule names all three sites.
    controls.appendRow(controls::MonitorReportList,
                       {1, {"1", "苹果", "", "", "", "什么值得买 白菜哦 值值值", "京东", "电脑端提醒"}});
    controls.setText(controls::IntervalBox, "5");
    started.widget<QCheckBox>(controls::StartMonitoringBox)->click();

    // One card and one popup for the item, at its lowest price, naming the
    // other sites' prices first in its information.
    QTRY_VERIFY_WITH_TIMEOUT(started.window->popupNotifier() != nullptr, 20000);
    QCOMPARE(started.window->resultTable().rowCount(), 1);
    QCOMPARE(started.window->monitorCycle()->popupTitleText(), std::string("找到1条相关记录"));
    desktop::cards::ResultPresenter& presenter = *started.window->presenter();
    const auto* info = qobject_cast<desktop::cards::CardLabel*>(
        presenter.cardList().cellControl(1, presenter.cardTemplate().标签商品信息));
    QVERIFY(info);
    // The card shows the item at ¥88, the lowest price; its information line lists the other two
    // sites, here 89.9 before 92, ahead of the content text after a newline.
    QCOMPARE(info->caption(), q("同款：白菜哦 ¥89.9，值值值 ¥92\n好价"));
    const auto* price = qobject_cast<desktop::cards::CardLabel*>(
        presenter.cardList().cellControl(1, presenter.cardTemplate().标签商品价格));
    QVERIFY(price);
    QCOMPARE(price->caption(), q("¥88"));

    started.widget<QCheckBox>(controls::StartMonitoringBox)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!started.window->monitorLoop()->isRunning(), 20000);
    // Kept for the next start.
    QVERIFY(std::filesystem::exists(home / monitor::AlertedItemsFile));
}

void MainWindowTest::monitoringIsRefusedWhileAnotherProgramMonitors()
{
    const std::filesystem::path home = test::freshWindowHome();
    // A tessaro-cli monitor on the same data directory.
    std::optional<platform::DataDirectoryLock> other =
        platform::DataDirectoryLock::tryTake(home, platform::DataDirectoryLock::MonitorRole);
    QVERIFY(other);
    StartedWindow started;
    auto* box = started.widget<QCheckBox>(controls::StartMonitoringBox);
    box->click();
    // The click is undone: the box stays unticked, no loop runs and the status bar explains why.
    QVERIFY(!box->isChecked());
    QVERIFY(!started.window->monitorLoop()->isRunning());
    QCOMPARE(started.controls().text(controls::MainStatusBar), std::string(MainWindow::MonitoredElsewhereText));

    // Once the other program has ended the window monitors, and holds the
    // directory against a later one.
    other.reset();
    // With the lock released, the same click starts monitoring.
    box->click();
    QVERIFY(box->isChecked());
    QVERIFY(started.window->monitorLoop()->isRunning());
    // The window now holds the lock, so another tryTake fails.
    QVERIFY(!platform::DataDirectoryLock::tryTake(home, platform::DataDirectoryLock::MonitorRole));
    box->click();
    QTRY_VERIFY_WITH_TIMEOUT(!started.window->monitorLoop()->isRunning(), 20000);
}

void MainWindowTest::whatTheUserTypesIsSavedWithoutAClose()
{
    const std::filesystem::path home = test::freshWindowHome();
    const std::filesystem::path config = home / "Config.data";
    MainWindow::Options options;
    // A short save delay keeps the wait brief.
    options.saveDelay = std::chrono::milliseconds(200);
    StartedWindow started(std::move(options));
    // The program's own changes and the loaded states schedule nothing.
    started.controls().setText(controls::KeywordBox, "奶粉");
    // Writes made through the control state schedule no save.
    QVERIFY(!started.window->savePending());

    auto* interval = started.widget<QLineEdit>(controls::IntervalBox);
    // Selecting first makes the typed 15 replace the 1 instead of adding to it.
    interval->selectAll();
    QTest::keyClicks(interval, QStringLiteral("15"));
    auto* pushKey = started.widget<QLineEdit>(controls::PushKeyBox);
    QTest::keyClicks(pushKey, QStringLiteral("k9"));
    started.widget<QCheckBox>(controls::ManmanbuyBox)->click();
    // Typing and clicking schedule a save, but nothing is written yet.
    QVERIFY(started.window->savePending());
    QVERIFY(!std::filesystem::exists(config));

    // Written once the typing pauses, while the window stays open: a kill
    // from here on loses nothing.
    QTRY_VERIFY(!started.window->savePending());
    // A separate headless state reads the file back, so the check goes through the file rather
    // than through the window.
    controls::HeadlessControlState saved;
    // load reports Loaded for the written file.
    QCOMPARE(settings::ConfigStore(config).load(saved, ""), settings::ConfigStore::LoadResult::Loaded);
    QCOMPARE(saved.text(controls::IntervalBox), std::string("15"));
    QCOMPARE(saved.text(controls::PushKeyBox), std::string("k9"));
    QVERIFY(!saved.isChecked(controls::ManmanbuyBox));
    // An untouched site box keeps its first-start tick in the saved file.
    QVERIFY(saved.isChecked(controls::JuchaozhiBox));
}

// Registers the class in the test table under MainWindow, run through the widgets main.
[[maybe_unused]] const bool registered = addTestClass("MainWindow", &widgetsTestMain<MainWindowTest>);

} // namespace
} // namespace tessaro::test::main_window_test

#include "MainWindowTest.moc"
