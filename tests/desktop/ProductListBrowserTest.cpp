// The start page of the update check in 超文本浏览框商品列表: the start asks
// the service but makes no web engine; a start page makes the browser in its
// placeholder over the card area, and its command links reach the link
// actions, which open through the window's dispatcher.
#include "app/MainWindowControls.h"
#include "desktop/DesktopUiDispatcher.h"
#include "desktop/MainWindow.h"
#include "desktop/MessageBoxes.h"
#include "desktop/ProductListBrowser.h"

#include "support/LoopbackServer.h"
#include "support/desktop/StartedWindow.h"
#include "support/desktop/WebEngineProcesses.h"

#include <QApplication>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace tessaro;
using desktop::MainWindow;

namespace {

const char* const StartPage = "<html><body>"
                              "<a id='bt' href='cmd:bt=https://x.test/'>x</a>"
                              "<a id='web' href='/other'>other</a>"
                              "</body></html>";

} // namespace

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

    std::size_t updateRequests() const
    {
        std::size_t count = 0;
        for (const auto& request : server_->requests())
            count += request.path == "/qmtx/gx.php" ? 1 : 0;
        return count;
    }

    void runScript(const QString& script)
    {
        window_->productListBrowser()->page()->runJavaScript(script);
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
        QVERIFY(QString::fromStdString(server_->lastRequest().target).startsWith(QStringLiteral("/qmtx/gx.php?bb=1.0&lx=qm&imei=")));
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
        window_->checkForUpdate(service::UpdateCheckMode::StartUp);
        desktop::ProductListBrowser* browser = window_->productListBrowser();
        QVERIFY(browser->hasBrowser());
        auto* placeholder = qobject_cast<QWidget*>(window_->control(app::ProductListWebBrowser));
        QCOMPARE(browser->view()->parentWidget(), placeholder);
        QCOMPARE(placeholder->x(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(browser->page()->url().path(), QStringLiteral("/start"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!browser->page()->isLoading(), 20000);
        QVERIFY(window_->messageBoxes().shown().empty());
    }

    // A command link is handed to the link actions and opens through the
    // dispatcher; the page stays where it was. An ordinary link just loads.
    void commandLinksReachTheLinkActions()
    {
        desktop::ProductListBrowser* browser = window_->productListBrowser();
        runScript(QStringLiteral("document.getElementById('bt').click();"));
        QTRY_COMPARE_WITH_TIMEOUT(opened_, std::vector<QString>{QStringLiteral("https://x.test/")}, 10000);

        runScript(QStringLiteral("location.href = 'cmd:lj1=https://y.test/a?b=1';"));
        QTRY_COMPARE_WITH_TIMEOUT(opened_.size(), std::size_t{2}, 10000);
        QCOMPARE(opened_.back(), QStringLiteral("https://y.test/a?b=1"));
        QTest::qWait(300);
        QCOMPARE(browser->page()->url().path(), QStringLiteral("/start"));

        runScript(QStringLiteral("document.getElementById('web').click();"));
        QTRY_COMPARE_WITH_TIMEOUT(browser->page()->url().path(), QStringLiteral("/other"), 10000);
        QCOMPARE(opened_.size(), std::size_t{2});
    }
};

int main(int argc, char* argv[])
{
    // As the program does before its application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    desktop::ProductListBrowser::registerCommandScheme();
    QApplication application(argc, argv);
    ProductListBrowserTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ProductListBrowserTest.moc"
