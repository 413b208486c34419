// The suggestion list under the keyword box, against a loopback suggestion
// service: typing fills it, a reply to an older text is never shown, a click
// copies a line into the box, and the list hides by its countdown, after the
// box loses the focus, for an empty reply and when a search starts.
#include "TestClassTable.h"

#include "controls/ControlState.h"
#include "controls/MainWindowControls.h"
#include "desktop/MainWindow.h"
#include "desktop/MessageBoxes.h"
#include "desktop/SuggestionList.h"

#include "support/SuggestionService.h"
#include "support/desktop/StartedWindow.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <atomic>
#include <fstream>
#include <memory>

namespace tessaro::test::suggestion_list_test {
namespace {

using desktop::MainWindow;
using desktop::SuggestionList;
using namespace std::chrono_literals;

// The fake uptime at which the program started. Bench's clock starts `sinceStart` past it: 60,000
// ms puts it beyond the start-up grace, and 1000 ms puts it inside.
constexpr std::int64_t StartTime = 3'600'000;

// Collects the item texts in row order, so they can be compared with a `QStringList`.
QStringList linesOf(const QListWidget& list)
{
    QStringList lines;
    for (int i = 0; i < list.count(); ++i)
        lines << list.item(i)->text();
    return lines;
}

// Sends the focus event straight to the box. This lets a test choose any focus reason, and it does
// not depend on the window system granting real focus.
void sendFocus(QLineEdit& box, QEvent::Type type, Qt::FocusReason reason = Qt::MouseFocusReason)
{
    QFocusEvent event(type, reason);
    QCoreApplication::sendEvent(&box, &event);
}

// The keyword box and the list in a shown window, with a clock the test
// moves; the start-up grace has passed unless the test says otherwise.
struct Bench {
    // The list starts hidden, so any showing comes from `SuggestionList`. The uptime lambda reads
    // `now`, so a test moves time with `+=`. A 100 ms focus-loss delay keeps the focus test short.
    explicit Bench(test::SuggestionService& service, std::int64_t sinceStart = 60'000,
                   std::chrono::milliseconds countdownStep = 1000ms)
        : now(StartTime + sinceStart)
    {
        auto* layout = new QVBoxLayout(&window);
        box = new QLineEdit(&window);
        list = new QListWidget(&window);
        layout->addWidget(box);
        layout->addWidget(list);
        list->hide();
        window.show();
        suggestions = std::make_unique<SuggestionList>(
            *box, *list,
            SuggestionList::Options{
                .host = settings::SiteAddress::parse(service.baseUrl(), "https").value(),
                .uptime = [this] { return now.load(); },
                .startTime = StartTime,
                .countdownStep = countdownStep,
                .focusLossDelay = 100ms,
            });
    }

    QWidget window;
    QLineEdit* box = nullptr;
    QListWidget* list = nullptr;
    // Read by the uptime lambda each time `SuggestionList` asks for the time, and moved forward by
    // the tests.
    std::atomic<std::int64_t> now;
    // Declared last, so it is destroyed first, before the box, list and clock that it refers to.
    std::unique_ptr<SuggestionList> suggestions;
};

class SuggestionListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typingShowsTheServiceLines()
    {
        test::SuggestionService service;
        service.answer("奶粉", test::suggestionReply({"奶粉1段", "奶粉2段"}));
        Bench bench(service);
        bench.box->setText(QStringLiteral("奶粉"));
        QTRY_VERIFY(bench.list->isVisible());
        QCOMPARE(linesOf(*bench.list), (QStringList{QStringLiteral("奶粉1段"), QStringLiteral("奶粉2段")}));
        // A fresh showing sets the countdown to its full step count.
        QCOMPARE(bench.suggestions->suggestionHideCountdown(), SuggestionList::HideCountdownSteps);
    }

    // 1000 ms after start lies within the grace, so neither typing nor focus asks. After `now +=
    // 5000` (6000 ms since start), a user focus asks for the text already in the box. As the tests
    // expect, the service's default reply starts with that text plus "1".
    void nothingIsAskedWithinTheStartUpGrace()
    {
        test::SuggestionService service;
        Bench bench(service, 1000);
        bench.box->setText(QStringLiteral("奶粉"));
        sendFocus(*bench.box, QEvent::FocusIn);
        QTest::qWait(300);
        QCOMPARE(service.server().requestCount(), std::size_t{0});
        QVERIFY(!bench.list->isVisible());

        // Afterwards the focus asks for the text already in the box.
        bench.now += 5000;
        sendFocus(*bench.box, QEvent::FocusIn);
        QTRY_VERIFY(bench.list->isVisible());
        QCOMPARE(linesOf(*bench.list).value(0), QStringLiteral("奶粉1"));
    }

    // Click, Tab and Shift+Tab ask, while focus coming back by window activation or a closed popup
    // does not.
    void onlyAFocusTheUserGaveAsks_data()
    {
        QTest::addColumn<Qt::FocusReason>("reason");
        QTest::addColumn<bool>("asks");
        QTest::newRow("click") << Qt::MouseFocusReason << true;
        QTest::newRow("Tab") << Qt::TabFocusReason << true;
        QTest::newRow("Shift+Tab") << Qt::BacktabFocusReason << true;
        // Back from the browser: the window is activated again.
        QTest::newRow("window activated") << Qt::ActiveWindowFocusReason << false;
        QTest::newRow("popup closed") << Qt::PopupFocusReason << false;
    }

    void onlyAFocusTheUserGaveAsks()
    {
        QFETCH(Qt::FocusReason, reason);
        QFETCH(bool, asks);
        test::SuggestionService service;
        Bench bench(service, 1000);
        // Typed within the start-up grace: nothing asked yet.
        bench.box->setText(QStringLiteral("奶粉"));
        // Moves the clock to 6000 ms since start, past the grace, so only the focus reason decides
        // whether a request goes out.
        bench.now += 5000;
        sendFocus(*bench.box, QEvent::FocusIn, reason);
        if (asks) {
            QTRY_VERIFY(bench.list->isVisible());
        } else {
            QTest::qWait(300);
            QCOMPARE(service.server().requestCount(), std::size_t{0});
            QVERIFY(!bench.list->isVisible());
        }
    }

    void aReplyToAnOlderTextIsDropped()
    {
        test::SuggestionService service;
        // "a" is answered after 600 ms. The test waits until that request is sent before typing
        // "ab", so the old reply is still in flight. The one-second wait afterwards lets the late
        // reply arrive and be ignored.
        service.answer("a", test::suggestionReply({"old"}), 600ms);
        service.answer("ab", test::suggestionReply({"new"}));
        Bench bench(service);
        bench.box->setText(QStringLiteral("a"));
        QTRY_COMPARE(service.server().requestCount(), std::size_t{1});
        bench.box->setText(QStringLiteral("ab"));
        QTRY_COMPARE(linesOf(*bench.list), QStringList{QStringLiteral("new")});
        QTest::qWait(1000);
        QCOMPARE(linesOf(*bench.list), QStringList{QStringLiteral("new")});
        QVERIFY(bench.list->isVisible());
    }

    // An empty result list inside the wrapper, and a body with no wrapper at all.
    void anEmptyOrBrokenReplyEmptiesAndHides_data()
    {
        QTest::addColumn<QString>("body");
        QTest::newRow("empty result") << QStringLiteral(R"(jsonp3({"result":[]}))");
        QTest::newRow("no wrapper") << QStringLiteral(R"({"result":[["x","1"]]})");
    }

    void anEmptyOrBrokenReplyEmptiesAndHides()
    {
        QFETCH(QString, body);
        test::SuggestionService service;
        service.answer("x", body.toStdString());
        Bench bench(service);
        bench.box->setText(QStringLiteral("奶粉"));
        // The list is first filled from the default reply, so the hiding that follows comes from
        // the new reply and not from the start state.
        QTRY_VERIFY(bench.list->isVisible());
        bench.box->setText(QStringLiteral("x"));
        QTRY_VERIFY(!bench.list->isVisible());
        QCOMPARE(bench.list->count(), 0);
    }

    void aLeftClickCopiesTheLineAndAsksAgain()
    {
        test::SuggestionService service;
        service.answer("奶粉", test::suggestionReply({"奶粉1段", "奶粉2段"}));
        Bench bench(service);
        bench.box->setText(QStringLiteral("奶粉"));
        QTRY_COMPARE(bench.list->count(), 2);

        QListWidgetItem* second = bench.list->item(1);
        // The click lands on the centre of the second item. Copying it changes the box text, which
        // sends a new request.
        QTest::mouseClick(bench.list->viewport(), Qt::LeftButton, {}, bench.list->visualItemRect(second).center());
        QCOMPARE(bench.box->text(), QStringLiteral("奶粉2段"));
        QTRY_COMPARE(linesOf(*bench.list).value(0), QStringLiteral("奶粉2段1"));
        // `rfind(prefix, 0) == 0` checks that the target starts with the prefix. The query is the
        // UTF-8 text percent-encoded, and even the digit 2 is escaped (%32).
        QCOMPARE(service.server().lastRequest().target.rfind("/sug?code=utf-8&q=%E5%A5%B6%E7%B2%89%32%E6%AE%B5&", 0),
                 std::size_t{0});
    }

    void theCountdownHidesTheListAndARefreshLengthensIt()
    {
        test::SuggestionService service;
        // A 40 ms countdown step lets the list count down within the `QTRY` timeout.
        Bench bench(service, 60'000, 40ms);
        bench.box->setText(QStringLiteral("a"));
        QTRY_VERIFY(bench.list->isVisible());
        QTRY_VERIFY(bench.suggestions->suggestionHideCountdown() < 10);
        bench.box->setText(QStringLiteral("ab"));
        QTRY_COMPARE(linesOf(*bench.list).value(0), QStringLiteral("ab1"));
        // The refreshed reply set the countdown back to its full steps, so it is above 10 again.
        // The list then hides once the countdown reaches 0.
        QVERIFY(bench.suggestions->suggestionHideCountdown() > 10);
        QVERIFY(bench.list->isVisible());
        QTRY_VERIFY(!bench.list->isVisible());
        QCOMPARE(bench.suggestions->suggestionHideCountdown(), 0);
    }

    void losingTheFocusHidesTheListShortlyAfter()
    {
        test::SuggestionService service;
        Bench bench(service);
        bench.box->setText(QStringLiteral("a"));
        QTRY_VERIFY(bench.list->isVisible());
        sendFocus(*bench.box, QEvent::FocusOut);
        // Still visible right after focus loss, because hiding waits for the 100 ms focus-loss
        // delay.
        QVERIFY(bench.list->isVisible());
        QTRY_VERIFY(!bench.list->isVisible());
    }

    // A whole window. The service host and backup host point to port 1 on loopback, the suggestion
    // host points to the fake, and uptime comes from a local clock starting at StartTime. "慢" is
    // answered after 500 ms, so its reply is still pending when the search starts.
    void aSearchStartHidesTheListAndItsPendingReply()
    {
        const std::filesystem::path home = test::freshWindowHome("tessaro-suggest");
        test::SuggestionService service;
        service.answer("慢", test::suggestionReply({"慢1"}), 500ms);
        std::ofstream(home / "Settings.ini")
            << "[Settings]\nServiceHost=http://127.0.0.1:1\nBackupHost=http://127.0.0.1:1\n"
            << "SuggestionHost=" << service.baseUrl() << "\n";
        std::atomic<std::int64_t> now = StartTime;
        MainWindow::Options options;
        options.uptime = [&now] { return now.load(); };
        const std::unique_ptr<MainWindow> started = test::startWindow(std::move(options));
        MainWindow& window = *started;
        // No site ticked: the start hides the list, then refuses with a box
        // and reaches no site.
        for (const char* site : {controls::JuchaozhiBox, controls::ManmanbuyBox, controls::ShenmezhidemaiBox,
                                 controls::MeidebiBox, controls::ZhizhizhiBox, controls::BaicaioBox})
            window.controls().setChecked(site, false);
        window.messageBoxes().setNextAnswer(controls::MessageBoxAnswer::Ok);

        auto* box = qobject_cast<QLineEdit*>(window.control(controls::KeywordBox));
        auto* list = qobject_cast<QListWidget*>(window.control(controls::SuggestionListBox));
        QVERIFY(box && list);
        // Within the first 5 s typing asks for nothing.
        box->setText(QStringLiteral("奶粉"));
        // Typing "奶粉" before this asked nothing. At 6000 ms the next text asks, making the single
        // request counted below.
        now += 6000;
        box->setText(QStringLiteral("奶粉a"));
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(service.server().requestCount(), std::size_t{1});

        box->setText(QStringLiteral("慢"));
        QTRY_COMPARE(service.server().requestCount(), std::size_t{2});
        auto* button = qobject_cast<QPushButton*>(window.control(controls::SearchButton));
        button->click();
        QVERIFY(!list->isVisible());
        // 900 ms is longer than the 500 ms delay, so the pending reply has arrived and still must
        // not show the list.
        QTest::qWait(900);
        QVERIFY(!list->isVisible());
    }
};

// Files the class under "SuggestionList", run by `widgetsTestMain`.
[[maybe_unused]] const bool registered = addTestClass("SuggestionList", &widgetsTestMain<SuggestionListTest>);

} // namespace
} // namespace tessaro::test::suggestion_list_test

#include "SuggestionListTest.moc"
