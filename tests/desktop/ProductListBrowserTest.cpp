// The start page of the update check in 超文本浏览框商品列表: the start asks
// the service but makes no web engine; a start page makes the browser in its
// placeholder over the card area, and the command links the user clicks
// reach the link actions, which open through the window's dispatcher. The
// page's scripts, forms, redirects and frames reach no command, and its
// script dialogs show nothing.
#include "TestClassTable.h"

#include "controls/MainWindowControls.h"
#include "desktop/DesktopUiDispatcher.h"
#include "desktop/MainWindow.h"
#include "desktop/MessageBoxes.h"
#include "desktop/ProductListBrowser.h"

#include "support/LoopbackServer.h"
#include "support/desktop/StartedWindow.h"
#include "support/desktop/WebEngineProcesses.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tessaro::test::product_list_browser_test {
namespace {

using desktop::MainWindow;

// Each link a block of its own at a known place, for the clicks of a user.
const char* const StartPage =
    "<html><body style='margin:0'>"
    "<a id='bt' href='cmd:bt=https://x.test/' style='position:absolute;left:0;top:0;width:300px;height:60px'>x</a>"
    "<a id='web' href='/other' style='position:absolute;left:0;top:80px;width:300px;height:60px'>other</a>"
    "<iframe src='/framed' style='position:absolute;left:0;top:160px;width:300px;height:100px;border:0'></iframe>"
    "<a id='hop' href='/redirect' style='position:absolute;left:0;top:280px;width:300px;height:60px'>hop</a>"
    "<form id='form' action='cmd:bt=https://form.test/' method='get'><input name='a' value='1'></form>"
    "</body></html>";

const char* const FramedPage =
    "<html><body style='margin:0'>"
    "<a id='in' href='cmd:bt=https://frame.test/' style='display:block;width:300px;height:100px'>in</a>"
    "<script>setTimeout(function () { document.getElementById('in').click(); }, 10);</script>"
    "</body></html>";

// The center of a link block of the start page, in the view.
QPoint linkAt(int top)
{
    return {150, top + 30};
}

class ProductListBrowserTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::LoopbackServer> server_;
    std::unique_ptr<MainWindow> window_;
    std::mutex mutex_;
    std::string updateReply_;
    std::vector<QString> opened_;

    void serviceReplies(std::string text)
    {
        std::lock_guard lock(mutex_);
        updateReply_ = std::move(text);
    }

    std::size_t requestsTo(const std::string& path) const
    {
        std::size_t count = 0;
        for (const auto& request : server_->requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

    std::size_t updateRequests() const { return requestsTo("/qmtx/gx.php"); }

    void runScript(const QString& script) { window_->productListBrowser()->page()->runJavaScript(script); }

    // What a script gave, once the page has run it.
    QVariant scriptResult(const QString& script)
    {
        std::optional<QVariant> result;
        window_->productListBrowser()->page()->runJavaScript(script, [&result](const QVariant& value) {
            result = value;
        });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
            return QStringLiteral("no answer");
        return *result;
    }

    // A click of the user's own: the mouse on the widget that takes the
    // view's input.
    void clickAt(QPoint at)
    {
        QWidget* input = window_->productListBrowser()->view()->focusProxy();
        QVERIFY(input);
        QTest::mouseClick(input, Qt::LeftButton, {}, at);
    }

    void waitForStartPage()
    {
        desktop::ProductListBrowser* browser = window_->productListBrowser();
        QTRY_COMPARE_WITH_TIMEOUT(browser->page()->url().path(), QStringLiteral("/start"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!browser->page()->isLoading(), 20000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        server_ = std::make_unique<test::LoopbackServer>();
        QVERIFY(server_->running());
        server_->route("/qmtx/gx.php", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            response.set_content(updateReply_, "text/html; charset=utf-8");
        });
        server_->reply("/start", 200, StartPage);
        server_->reply("/other", 200, "<html><body>other</body></html>");
        server_->reply("/framed", 200, FramedPage);
        server_->route("/redirect", [](const httplib::Request&, httplib::Response& response) {
            response.status = 302;
            response.set_header("Location", "cmd:bt=https://redirect.test/");
        });

        const std::filesystem::path home = test::freshWindowHome("tessaro-product-list");
        std::ofstream(home / "Settings.ini") << "[Settings]\nServiceHost=" << server_->baseUrl() << "\n";
        window_ = std::make_unique<MainWindow>(test::quietWindowOptions());
        window_->dispatcher().setAddressOpener([this](const QUrl& url) { opened_.push_back(url.toString()); });
        window_->startUp();
    }

    void cleanupTestCase()
    {
        window_.reset();
        server_.reset();
    }

    // Runs first: the start asked the service, found nothing to show, and
    // made none of the browser's web engine.
    void startChecksForUpdatesWithoutAWebEngine()
    {
        QTRY_COMPARE(updateRequests(), std::size_t{1});
        QVERIFY(QString::fromStdString(server_->lastRequest().target)
                    .startsWith(QStringLiteral("/qmtx/gx.php?bb=1.0&lx=qm&imei=")));
        QVERIFY(window_->productListBrowser());
        QVERIFY(!window_->productListBrowser()->hasBrowser());
        for (QWidget* widget : QApplication::allWidgets())
            QVERIFY(!qobject_cast<QWebEngineView*>(widget));
        QTest::qWait(200);
        QCOMPARE(test::webEngineProcesses(), 0);
        QVERIFY(window_->messageBoxes().shown().empty());
    }

    void startPageCoversTheCardArea()
    {
        serviceReplies("<首页网址>" + server_->url("/start") + "</首页网址>");
        window_->checkForUpdate(client::UpdateCheckMode::StartUp);
        desktop::ProductListBrowser* browser = window_->productListBrowser();
        QVERIFY(browser->hasBrowser());
        auto* placeholder = qobject_cast<QWidget*>(window_->control(controls::ProductListWebBrowser));
        QCOMPARE(browser->view()->parentWidget(), placeholder);
        QCOMPARE(placeholder->x(), 0);
        waitForStartPage();
        QVERIFY(window_->messageBoxes().shown().empty());
    }

    // The page's own ways to a command address run none: a script setting
    // the location, opening a window, submitting a form, making a frame, a
    // redirect, and the frame's script clicking its link. The page stays.
    void onlyTheUserRunsCommands()
    {
        desktop::ProductListBrowser* browser = window_->productListBrowser();
        runScript(QStringLiteral("location.href = 'cmd:lj1=https://y.test/a?b=1';"));
        runScript(QStringLiteral("location.assign('cmd:bt=https://y.test/assign');"));
        runScript(QStringLiteral("window.open('cmd:bt=https://y.test/open');"));
        runScript(QStringLiteral("document.getElementById('form').submit();"));
        runScript(QStringLiteral("var f = document.createElement('iframe'); f.src = 'cmd:bt=https://y.test/frame';"
                                 "document.body.appendChild(f);"));
        runScript(QStringLiteral("location.href = '/redirect';"));
        QTest::qWait(1500);
        QCOMPARE(opened_, std::vector<QString>{});
        QCOMPARE(browser->page()->url().path(), QStringLiteral("/start"));
        QCOMPARE(requestsTo("/redirect"), std::size_t{1});

        // The user's click on a link in the page: the command runs, through
        // the dispatcher, and the page stays where it was.
        clickAt(linkAt(0));
        QTRY_COMPARE_WITH_TIMEOUT(opened_, std::vector<QString>{QStringLiteral("https://x.test/")}, 10000);
        QTest::qWait(300);
        QCOMPARE(browser->page()->url().path(), QStringLiteral("/start"));

        // A click on a link inside the frame, and one whose redirect heads
        // for a command, run nothing.
        clickAt(linkAt(160));
        clickAt(linkAt(280));
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo("/redirect"), std::size_t{2}, 10000);
        QTest::qWait(1000);
        QCOMPARE(opened_.size(), std::size_t{1});
        QCOMPARE(browser->page()->url().path(), QStringLiteral("/start"));

        // An ordinary link just loads.
        clickAt(linkAt(80));
        QTRY_COMPARE_WITH_TIMEOUT(browser->page()->url().path(), QStringLiteral("/other"), 10000);
        QCOMPARE(opened_.size(), std::size_t{1});
    }

    // Alerts, confirms and prompts of the page put no box before the user:
    // the script goes on at once, declined.
    void scriptDialogsShowNothing()
    {
        // A box that shows up anyway is counted and closed, so that the
        // script can go on.
        int boxes = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&boxes] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) {
                    ++boxes;
                    dialog->reject();
                }
            }
        });
        watch.start(50);
        const QString alerted = scriptResult(QStringLiteral("alert('hello'); 'after alert'")).toString();
        const QString confirmed = scriptResult(QStringLiteral("confirm('sure?') ? 'yes' : 'no'")).toString();
        const QString prompted =
            scriptResult(QStringLiteral("prompt('name?', 'x') === null ? 'cancelled' : 'answered'")).toString();
        QCOMPARE(boxes, 0);
        QCOMPARE(alerted, QStringLiteral("after alert"));
        QCOMPARE(confirmed, QStringLiteral("no"));
        QCOMPARE(prompted, QStringLiteral("cancelled"));
        QVERIFY(window_->messageBoxes().shown().empty());

        // A page the user has clicked on that asks to keep them (before
        // unload) is left all the same when the program loads a page, and
        // asks nobody.
        desktop::ProductListBrowser* browser = window_->productListBrowser();
        QCOMPARE(browser->page()->url().path(), QStringLiteral("/other"));
        clickAt({5, 5});
        runScript(QStringLiteral("window.addEventListener('beforeunload', function (e) {"
                                 " e.preventDefault(); e.returnValue = 'stay'; return 'stay'; });"));
        QTest::qWait(300);
        browser->load(server_->url("/start"));
        QTRY_COMPARE_WITH_TIMEOUT(browser->page()->url().path(), QStringLiteral("/start"), 10000);
        QCOMPARE(boxes, 0);
    }
};

int run(int argc, char* argv[])
{
    // As the program does before its application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    desktop::ProductListBrowser::registerCommandScheme();
    QApplication application(argc, argv);
    ProductListBrowserTest test;
    return QTest::qExec(&test, argc, argv);
}

[[maybe_unused]] const bool registered = addTestClass("ProductListBrowser", &run);

} // namespace
} // namespace tessaro::test::product_list_browser_test

#include "ProductListBrowserTest.moc"
