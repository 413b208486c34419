// The hidden browser against loopback pages: redirect chains by script and
// meta refresh that reach a shop, chains that never do, pages that cannot be
// loaded at all, a page that tries to open a window, cancelling and
// stopping, a nested request on the UI thread, and resolutions asked for by
// worker threads while the UI thread serves the browser.
#include "controls/UiDispatcher.h"
#include "probe/LinkProbe.h"

#include "support/LoopbackServer.h"
#include "support/QuietUiDispatcher.h"
#include "support/RawServer.h"
#include "support/TestAuthority.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <unistd.h>

using namespace tessaro;
using namespace std::chrono_literals;

// Named rather than anonymous: the test class below, which moc needs at
// global scope, holds a QueuedDispatcher.
namespace link_probe_test {

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Posts the loader job to the UI thread's event loop, as the window's
// dispatcher does.
class QueuedDispatcher final : public test::QuietUiDispatcher {
public:
    void loadProbe(std::function<void()> job) override
    {
        ++loads;
        QMetaObject::invokeMethod(qApp, std::move(job), Qt::QueuedConnection);
    }

    std::atomic<int> loads{0};
};

std::string metaRefreshTo(const std::string& target, const std::string& delay = "0")
{
    return "<html><head><meta http-equiv=\"refresh\" content=\"" + delay + ";url=" + target
         + "\"></head><body>moving on</body></html>";
}

std::string scriptTo(const std::string& target)
{
    return "<html><body><script>location.href = '" + target + "';</script></body></html>";
}

// Waits on the UI thread, serving its events, until `done` holds.
template <typename Done>
bool serveUntil(Done done, std::chrono::milliseconds limit = 20s)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count())
            return false;
        QTest::qWait(10);
    }
    return true;
}

} // namespace link_probe_test

using namespace link_probe_test;

class LinkProbeTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::LoopbackServer> server_;
    // A TLS site whose certificate no browser trusts.
    test::TestAuthority authority_;
    std::unique_ptr<test::LoopbackServer> untrusted_;
    // A page that never finishes loading: the body is promised, never sent.
    std::unique_ptr<test::RawServer> endless_;
    // A loopback port nobody listens on.
    int closedPort_ = 0;
    // Lets "/go/held" answer.
    std::atomic<bool> heldReleased_{false};
    QueuedDispatcher ui_;

    std::string url(const std::string& path) const { return server_->url(path); }
    std::string shopStem() const { return "127.0.0.1:" + std::to_string(server_->port()) + "/shop"; }

    std::unique_ptr<probe::LinkProbe> makeProbe(std::chrono::milliseconds limit = 10s, QWidget* host = nullptr)
    {
        return std::make_unique<probe::LinkProbe>(
            ui_,
            probe::LinkProbe::Options{.shopStems = {"unrelated.c", shopStem()}, .timeLimit = limit, .host = host});
    }

private Q_SLOTS:
    void initTestCase()
    {
        server_ = std::make_unique<test::LoopbackServer>();
        QVERIFY(server_->running());
        QVERIFY(authority_.ok());
        untrusted_ = std::make_unique<test::LoopbackServer>(authority_.serverFiles());
        QVERIFY(untrusted_->running());
        untrusted_->reply("/page", 200, "<html><body>unseen</body></html>");
        endless_ = std::make_unique<test::RawServer>(
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n<html><body>loading", true);
        QVERIFY(endless_->running());
        {
            test::LoopbackServer closed;
            closedPort_ = closed.port();
        }
        const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort_) + "/gone";
        server_->route("/go/refused", [refused](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", refused);
        });
        // A frame that cannot be loaded is no reason to stop waiting: the
        // page itself moves on to a shop a moment later.
        server_->reply("/frame/refused", 200,
                       "<html><body><iframe src=\"" + refused + "\"></iframe><img src=\"" + refused
                           + "/x.png\"><script>setTimeout(function () { location.href = "
                             "'/shop/item.htm?id=11'; }, 1500);</script></body></html>");
        const std::string shop = url("/shop/item.htm?id=7");
        server_->reply("/shop/item.htm", 200, "<html><body>the shop</body></html>");
        // A two-step chain: a script redirect, then a meta refresh.
        server_->reply("/go/script", 200, scriptTo("/go/refresh"));
        server_->reply("/go/refresh", 200, metaRefreshTo(shop));
        server_->reply("/go/second", 200, scriptTo("/shop/item.htm?id=8"));
        // Answers only once a test lets it go, so that a resolution of it is
        // still waiting then, however fast the machine.
        server_->route("/go/held", [this](const httplib::Request&, httplib::Response& res) {
            for (int i = 0; i < 1000 && !heldReleased_.load(); ++i)
                std::this_thread::sleep_for(10ms);
            res.set_content(scriptTo("/shop/item.htm?id=7"), "text/html");
        });
        server_->route("/go/http", [shop](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", shop);
        });
        // A chain that never reaches a shop: two steps, then nowhere.
        server_->reply("/nowhere/1", 200, scriptTo("/nowhere/2"));
        server_->reply("/nowhere/2", 200, metaRefreshTo("/nowhere/end"));
        server_->reply("/nowhere/end", 200, "<html><body>the end</body></html>");
        server_->reply("/still", 200, "<html><body>goes nowhere</body></html>");
        // Tries to leave for a shop through a new window, and to leave the web.
        server_->reply("/opener", 200,
                       "<html><body><script>window.open('/shop/item.htm?id=9');"
                       "window.open('/shop/item.htm?id=9', '_blank');</script>"
                       "<a id=\"a\" target=\"_blank\" href=\"/shop/item.htm?id=9\">x</a>"
                       "<script>document.getElementById('a').click();</script></body></html>");
        server_->reply("/file", 200, scriptTo("file:///etc/passwd"));
        server_->reply("/alert", 200,
                       "<html><body><script>alert('hello'); confirm('sure?');"
                       "location.href = '/shop/item.htm?id=10';</script></body></html>");
    }

    void cleanupTestCase() { server_.reset(); }

    // The first address on the way whose first 40 characters hold a shop
    // stem is the answer, whatever moved the browser there.
    void reachesAShop_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shopPath");
        QTest::newRow("script then meta refresh")
            << "/go/script"
            << "/shop/item.htm?id=7";
        QTest::newRow("script") << "/go/second"
                                << "/shop/item.htm?id=8";
        QTest::newRow("http redirect") << "/go/http"
                                       << "/shop/item.htm?id=7";
        QTest::newRow("after dialogs, which nobody sees")
            << "/alert"
            << "/shop/item.htm?id=10";
    }
    void reachesAShop()
    {
        QFETCH(QString, path);
        QFETCH(QString, shopPath);
        auto probe = makeProbe();
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(q(probe->resolve(url(path.toStdString()), {})), q(url(shopPath.toStdString())));
        QVERIFY(timer.elapsed() < 8000);
        QCOMPARE(q(probe->lastAddress()), q(url(shopPath.toStdString())));
    }

    // A link that already is a shop's settles only at the time limit: the
    // answer must differ from the link.
    void linkOfAShopWaitsForTheLimit()
    {
        auto probe = makeProbe(1500ms);
        QElapsedTimer timer;
        timer.start();
        const std::string shop = url("/shop/item.htm?id=1");
        QCOMPARE(q(probe->resolve(shop, {})), q(shop));
        QVERIFY(timer.elapsed() >= 1500);
    }

    void chainWithoutAShopGivesItsLastAddress_data()
    {
        // A chain must end well within its limit, also on a busy machine.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("limit");
        QTest::newRow("two steps, then nowhere")
            << "/nowhere/1"
            << "/nowhere/end" << 5000;
        QTest::newRow("a page that goes nowhere")
            << "/still"
            << "/still" << 2000;
        QTest::newRow("a window that never opens")
            << "/opener"
            << "/opener" << 2000;
        QTest::newRow("no page at all") << "about:blank"
                                        << "about:blank" << 2000;
    }
    void chainWithoutAShopGivesItsLastAddress()
    {
        QFETCH(QString, path);
        QFETCH(QString, last);
        QFETCH(int, limit);
        server_->clearRequests();
        auto probe = makeProbe(std::chrono::milliseconds(limit));
        QElapsedTimer timer;
        timer.start();
        const auto address = [this](const QString& path) {
            return path.startsWith(QLatin1Char('/')) ? url(path.toStdString()) : path.toStdString();
        };
        QCOMPARE(q(probe->resolve(address(path), {})), q(address(last)));
        QVERIFY(timer.elapsed() >= limit);
        QVERIFY(timer.elapsed() < limit + 6000);
        // Nothing went to the shop behind a window.
        for (const test::RecordedRequest& request : server_->requests())
            QVERIFY2(request.path.rfind("/shop", 0) != 0, request.target.c_str());
    }

    // Only the web: a page never reaches a local file, and a link of
    // another scheme is seen but not followed.
    void otherSchemesAreRefused()
    {
        auto probe = makeProbe(1500ms);
        QCOMPARE(q(probe->resolve(url("/file"), {})), q(url("/file")));
        QCOMPARE(probe->page()->url().scheme(), QStringLiteral("http"));

        auto fresh = makeProbe(1500ms);
        QCOMPARE(q(fresh->resolve("ftp://127.0.0.1/x", {})), QStringLiteral("ftp://127.0.0.1/x"));
        QVERIFY(!fresh->hasBrowser());
    }

    // A page that cannot be had at all (refused, no such name, a certificate
    // nobody trusts) will not move on: the wait ends at once with the
    // address that failed, as the time limit would have ended it.
    void unloadablePageAnswersAtOnce_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("answer");
        const QString refused = QStringLiteral("http://127.0.0.1:%1/gone").arg(closedPort_);
        QTest::newRow("refused") << refused << refused;
        QTest::newRow("no such name") << "http://tessaro-probe.invalid/x"
                                      << "http://tessaro-probe.invalid/x";
        QTest::newRow("untrusted certificate") << q(untrusted_->url("/page")) << q(untrusted_->url("/page"));
        QTest::newRow("redirected to a refusing port") << q(url("/go/refused")) << refused;
    }
    void unloadablePageAnswersAtOnce()
    {
        QFETCH(QString, link);
        QFETCH(QString, answer);
        auto probe = makeProbe(30s);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(q(probe->resolve(link.toStdString(), {})), answer);
        QVERIFY2(timer.elapsed() < 10000, QByteArray::number(timer.elapsed()).constData());
    }

    void failingFrameKeepsTheWait()
    {
        auto probe = makeProbe(30s);
        QCOMPARE(q(probe->resolve(url("/frame/refused"), {})), q(url("/shop/item.htm?id=11")));
    }

    // A stop ends the wait for a page that never finishes loading within
    // moments, on a worker (monitoring) as on the UI thread, with empty
    // text; the page stops loading.
    void stopEndsTheWait_data()
    {
        QTest::addColumn<bool>("onWorker");
        QTest::newRow("worker") << true;
        QTest::newRow("UI thread") << false;
    }
    void stopEndsTheWait()
    {
        QFETCH(bool, onWorker);
        auto probe = makeProbe(30s);
        std::stop_source stop;
        QElapsedTimer sinceStop;
        QTimer::singleShot(1500, probe.get(), [&] {
            sinceStop.start();
            stop.request_stop();
        });
        std::optional<std::string> answer;
        qint64 took = -1;
        if (onWorker) {
            std::atomic<bool> done{false};
            std::thread worker([&] {
                answer = probe->resolve(endless_->url("/"), stop.get_token());
                done = true;
            });
            QVERIFY(serveUntil([&] { return done.load(); }, 20s));
            took = sinceStop.elapsed();
            worker.join();
        } else {
            answer = probe->resolve(endless_->url("/"), stop.get_token());
            took = sinceStop.elapsed();
        }
        QVERIFY(sinceStop.isValid());
        QCOMPARE(q(*answer), QString());
        QVERIFY2(took < 1000, QByteArray::number(took).constData());
        QTRY_VERIFY_WITH_TIMEOUT(!probe->page()->isLoading(), 3000);
        // A stop that came first asks for nothing.
        const int loads = ui_.loads;
        QCOMPARE(q(probe->resolve(url("/go/script"), stop.get_token())), QString());
        QCOMPARE(ui_.loads.load(), loads);
    }

    // The empty address is vetoed and changes nothing; the browser is not
    // even made for it.
    void emptyAddressIsVetoed()
    {
        auto probe = makeProbe();
        probe->navigate("");
        QVERIFY(!probe->hasBrowser());
        QVERIFY(!probe->aboutToNavigate(QUrl(), true));
        QCOMPARE(q(probe->lastAddress()), QString());
    }

    // The last address outlives a resolution; the next one starts from its
    // own link.
    void lastAddressIsKeptAcrossResolutions()
    {
        auto probe = makeProbe(4s);
        QCOMPARE(q(probe->resolve(url("/go/script"), {})), q(url("/shop/item.htm?id=7")));
        QCOMPARE(q(probe->lastAddress()), q(url("/shop/item.htm?id=7")));
        QCOMPARE(q(probe->resolve(url("/still"), {})), q(url("/still")));
    }

    void cancelGivesEmptyText()
    {
        auto probe = makeProbe(10s);
        QTimer::singleShot(600, probe.get(), [&] { probe->abandon(); });
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(q(probe->resolve(url("/still"), {})), QString());
        QVERIFY(timer.elapsed() < 3000);
        // The flag stays set until the next resolution, which skips its first
        // wait and clears it.
        QVERIFY(probe->cancelled());
        QCOMPARE(q(probe->resolve(url("/go/script"), {})), q(url("/shop/item.htm?id=7")));
        QVERIFY(!probe->cancelled());
    }

    // A click handled inside a UI-thread resolution's wait asks again: it is
    // refused at once, and the outer resolution goes on to its answer.
    void nestedRequestOnTheUiThreadIsRefused()
    {
        auto probe = makeProbe(10s);
        std::optional<std::string> nested;
        qint64 nestedTook = -1;
        QTimer::singleShot(300, probe.get(), [&] {
            QElapsedTimer timer;
            timer.start();
            nested = probe->resolve(url("/go/second"), {});
            nestedTook = timer.elapsed();
            heldReleased_ = true;
        });
        // The outer resolution waits on a page that answers only after the
        // nested request was made.
        QCOMPARE(q(probe->resolve(url("/go/held"), {})), q(url("/shop/item.htm?id=7")));
        QVERIFY(nested.has_value());
        QCOMPARE(q(*nested), QString());
        QVERIFY(nestedTook < 100);
    }

    // A worker's resolution needs the UI thread for the load and the
    // navigation events; the UI thread never blocks for it, and a UI-thread
    // request made meanwhile waits its turn while serving events.
    void workerResolutionsAreServedByTheUiThread()
    {
        auto probe = makeProbe(10s);
        std::string first;
        std::string second;
        std::atomic<int> done{0};
        std::thread one([&] {
            first = probe->resolve(url("/go/script"), {});
            ++done;
        });
        std::thread two([&] {
            second = probe->resolve(url("/go/second"), {});
            ++done;
        });
        const std::string onUi = probe->resolve(url("/go/http"), {});
        QVERIFY(serveUntil([&] { return done == 2; }));
        one.join();
        two.join();
        QCOMPARE(q(first), q(url("/shop/item.htm?id=7")));
        QCOMPARE(q(second), q(url("/shop/item.htm?id=8")));
        QCOMPARE(q(onUi), q(url("/shop/item.htm?id=7")));
    }

    // As root Chromium ends the process when its sandbox is on; the probe
    // then starts no browser and answers with the link at once.
    void rootWithTheSandboxOnStartsNoBrowser()
    {
        if (geteuid() != 0)
            QSKIP("the tests do not run as root");
        const QByteArray sandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        auto probe = makeProbe(10s);
        QElapsedTimer timer;
        timer.start();
        const std::string answer = probe->resolve(url("/go/script"), {});
        probe->navigate(url("/go/script"));
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox);
        QCOMPARE(q(answer), q(url("/go/script")));
        QVERIFY(timer.elapsed() < 1000);
        QVERIFY(!probe->hasBrowser());
    }

    // With a host placeholder the web view is made inside it at the first
    // navigation, filling it.
    void viewIsMadeInTheHostAtFirstUse()
    {
        QWidget window;
        auto* host = new QWidget(&window);
        host->setGeometry(0, 0, 248, 480);
        window.show();
        auto probe = makeProbe(10s, host);
        QVERIFY(!probe->hasBrowser());
        QVERIFY(host->findChildren<QWidget*>().isEmpty());
        QCOMPARE(q(probe->resolve(url("/go/script"), {})), q(url("/shop/item.htm?id=7")));
        QVERIFY(probe->view());
        QCOMPARE(probe->view()->parentWidget(), host);
        QCOMPARE(probe->view()->size(), QSize(248, 480));
    }
};

QTEST_MAIN(LinkProbeTest)
#include "LinkProbeTest.moc"
