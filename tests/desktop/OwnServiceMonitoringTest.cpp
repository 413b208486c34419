// The window on a fresh data directory that names no ServiceHost, only the
// loopback deal sites and push services: the program's own service, started
// as the program starts it, gathers the deals of the monitor list's words,
// and ticking 开始监控 alerts and pushes on the deals the sites list.
#include "TestClassTable.h"

#include "controls/ControlState.h"
#include "controls/MainWindowControls.h"
#include "settings/Settings.h"
#include "desktop/MainWindow.h"
#include "links/HiddenBrowser.h"
#include "monitor/MonitorCycle.h"
#include "monitor/MonitorLoop.h"
#include "search/ResultTable.h"
#include "server/embed/EmbeddedServiceLauncher.h"
#include "server/store/StoreLocation.h"
#include "util/http/HttpClient.h"

#include "support/DealSiteServer.h"
#include "support/PushServices.h"
#include "support/SixDealSites.h"
#include "support/desktop/StartedWindow.h"

#include <QCheckBox>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

namespace tessaro::test::own_service_monitoring_test {
namespace {

// Answers at once with the link it was given: the loopback sites' links go
// nowhere a browser could follow.
class EchoBrowser final : public links::HiddenBrowser {
public:
    std::string resolve(const std::string& link, std::stop_token) override { return link; }
};

class OwnServiceMonitoringTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tickingTheBoxAlertsOnTheDealsTheSitesListForTheRulesWords()
    {
        test::DealSiteServer sites{util::setExtraCaFile};
        test::SixDealSites six{sites, {}};
        test::PushServices pushes;
        QVERIFY(pushes.running());
        const std::filesystem::path home = test::freshWindowHome("tessaro-own-service");
        std::ofstream(home / "Settings.ini") << six.settingsText() << "SiteSpacing=0.02\n" << pushes.settingsLines();

        // As the program's start does, before the window.
        const auto service = server::EmbeddedServiceLauncher::startInBackground(settings::Settings::load());
        QVERIFY(service);
        EchoBrowser browser;
        desktop::MainWindow::Options options;
        options.hiddenBrowser = &browser;
        options.playAlertSound = [](const std::filesystem::path&) {};
        options.popupArea = [] { return QRect(0, 0, 1920, 1040); };
        test::StartedWindow started(std::move(options));
        controls::ControlState& controls = started.controls();
        controls.appendRow(controls::MonitorReportList,
                           {1,
                            {"1", "纸尿裤", "", "", "", "什么值得买 白菜哦 没得比 慢慢买 值值值 聚超值",
                             "淘宝 京东 拼多多 天猫超市 其它", "即时达|DESKKEY"}});
        controls.setText(controls::IntervalBox, "5");
        started.widget<QCheckBox>(controls::StartMonitoringBox)->click();

        // The first pass reads the feed once the word was scraped; unticking
        // ends the wait after it, and the pass under way finishes first.
        QTRY_VERIFY_WITH_TIMEOUT(!pushes.received().empty(), 60000);
        started.widget<QCheckBox>(controls::StartMonitoringBox)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!started.window->monitorLoop()->isRunning(), 60000);

        auto opened = server::openServiceStore("", home);
        QVERIFY2(opened, opened ? "" : opened.error().c_str());
        const auto stored = opened.value()->newestDeals(300);
        QVERIFY(stored);
        std::multiset<std::string> listed;
        for (const server::StoredDeal& kept : *stored) {
            if (kept.deal.title.find("纸尿裤") != std::string::npos)
                listed.insert(kept.deal.title);
        }
        QVERIFY(listed.size() > 1);
        std::multiset<std::string> pushed;
        for (const test::ReceivedPush& push : pushes.received()) {
            QCOMPARE(push.key, std::string("DESKKEY"));
            QCOMPARE(push.title, std::string("纸尿裤 有新的优惠信息"));
            pushed.insert(push.text.substr(0, push.text.find('\r')));
        }
        QCOMPARE(pushed, listed);
        QCOMPARE(static_cast<std::size_t>(started.window->resultTable().rowCount()), listed.size());
    }
};

[[maybe_unused]] const bool registered =
    addTestClass("OwnServiceMonitoring", &widgetsTestMain<OwnServiceMonitoringTest>);

} // namespace
} // namespace tessaro::test::own_service_monitoring_test

#include "OwnServiceMonitoringTest.moc"
