#pragma once

#include "platform/Autostart.h"
#include "platform/DataDirectoryLock.h"
#include "settings/Settings.h"
#include "desktop/cards/CardTemplate.h"
#include "monitor/MonitorClock.h"
#include "search/SearchController.h"
#include "client/UpdateCheck.h"

#include <QRect>
#include <QWidget>

class QMenu;
class QTimer;

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::search {
class HandoverSlot;
class ResultTable;
} // namespace tessaro::search

namespace tessaro::links {
class DealLinkActions;
class DirectLinkResolver;
class HiddenBrowser;
} // namespace tessaro::links

namespace tessaro::desktop::cards {
class ResultPresenter;
} // namespace tessaro::desktop::cards

namespace tessaro::client {
class ServiceClient;
} // namespace tessaro::client

namespace tessaro::desktop::popup {
class PopupNotifier;
} // namespace tessaro::desktop::popup

namespace tessaro::probe {
class LinkProbe;
} // namespace tessaro::probe

namespace tessaro::monitor {
class MonitorCycle;
class AlertedItems;
class PushHold;
class MonitorLoop;
} // namespace tessaro::monitor

namespace tessaro::desktop::rules {
class RuleEditor;
} // namespace tessaro::desktop::rules

namespace tessaro::desktop {

class DesktopControlState;
class DesktopUiDispatcher;
struct HousekeepingCommands;
class MessageBoxes;
class ProductListBrowser;
class SuggestionList;
class TrayController;

/// The program's one window. It holds every control of the program: the
/// search bar, the card area, the monitor editor with the monitor list, and
/// auxiliary controls beyond the shown width. Each control's objectName is its
/// designed name. The window composes the parts that work its controls (the
/// search, the card list, the rule editor, the menus, the tray, monitoring)
/// and runs the creation sequence. Closing the window saves the control states
/// and ends the program at once.
class MainWindow final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        /// Milliseconds since the system started; the uptime counter when
        /// empty. Read for StartTime, the start-in-tray rule and tray clicks.
        std::function<std::int64_t()> uptime;
        /// Ends the program at shutdown; std::_Exit when empty, so that no
        /// worker thread is waited for.
        std::function<void(int exitCode)> exitProgram;
        /// Whether the desktop has a system tray; asked of the desktop when
        /// unset.
        std::optional<bool> trayAvailable;
        /// Whether the system's autostart started the program;
        /// TESSARO_AUTOSTART=1 in the environment when unset.
        std::optional<bool> autostart;
        /// Makes the search workers' scrapers; every site's own when empty.
        search::SearchController::ScraperFactory scraperFactory;
        /// The hidden browser of link resolution; the window's own probe
        /// when null.
        links::HiddenBrowser* hiddenBrowser = nullptr;
        /// Plays the alert sound twice in the background; Qt Multimedia
        /// when empty.
        std::function<void(const std::filesystem::path&)> playAlertSound;
        /// The screen's free area for the alert popup; the primary screen's
        /// when empty.
        std::function<QRect()> popupArea;
        /// Starts a downloaded update that passed its signature check; a
        /// detached start of the program when empty.
        std::function<bool(const std::filesystem::path&)> startProgram;
        /// The program an autostart entry starts; the running executable
        /// when empty.
        std::filesystem::path autostartProgram;
        /// Where autostart entries go; the XDG autostart folders of the
        /// environment when unset.
        std::optional<platform::AutostartPlaces> autostartPlaces;
        /// The processor identification sent with feedback; the
        /// processor's own when unset.
        std::optional<std::string> processorId;
        /// The monitoring cycle's clock; the system's when unset.
        std::optional<monitor::MonitorClock> monitorClock;
        /// The free area of the screen the window must fit (the desktop
        /// without its panels); the primary screen's when empty.
        std::function<QRect()> screenArea;
        /// How long after the last edit of a stored box Config.data is
        /// written.
        std::chrono::milliseconds saveDelay{1000};
        /// How often an open price chart asks the service again.
        std::chrono::milliseconds priceChartRefresh{60'000};
    };

    static constexpr std::string_view Caption = "Tessaro";
    static constexpr std::string_view AppVersion = "1.0";
    /// A start this soon after the system's start waits in the tray.
    static constexpr std::int64_t AutostartUptime = 6000;
    /// The status bar's text when 开始监控 is ticked while another program
    /// monitors the same data directory.
    static constexpr std::string_view MonitoredElsewhereText = "另一个程序正在监控此数据目录，本窗口未开始监控";

    /// Builds every control in its designed state, the card template's
    /// included, and reads the settings; startUp() then runs the creation
    /// sequence.
    MainWindow();
    explicit MainWindow(Options options);
    ~MainWindow() override;

    /// The creation sequence, in order, then shows the window unless it
    /// waits in the tray.
    void startUp();

    /// True when the start left the window hidden in the tray.
    bool waitsInTray() const { return waitsInTray_; }

    controls::ControlState& controls();
    DesktopUiDispatcher& dispatcher() { return *dispatcher_; }
    MessageBoxes& messageBoxes() { return *boxes_; }
    /// Null before startUp().
    TrayController* tray() { return tray_.get(); }
    search::ResultTable& resultTable() { return *table_; }
    /// Holds resultLock. Null before startUp().
    search::HandoverSlot* handover() { return handover_.get(); }
    /// Null before startUp().
    search::SearchController* searchController() { return searchController_.get(); }
    /// The cards of the card area. Null before startUp().
    desktop::cards::ResultPresenter* presenter() { return presenter_.get(); }
    /// What the links of a card do. Null before startUp().
    links::DealLinkActions* linkActions() { return linkActions_.get(); }
    /// The Tessaro service as this run knows it.
    client::ServiceClient& serviceClient() { return *service_; }
    /// The hidden browser 超文本浏览框取目标链接, which the link rules
    /// resolve through from any thread; its web engine is made when it first
    /// navigates. Null before startUp().
    probe::LinkProbe* linkProbe() { return linkProbe_.get(); }
    /// The browser 超文本浏览框商品列表, whose page asks for links by command
    /// addresses; its web engine is made when it first loads a page. Null
    /// before startUp().
    ProductListBrowser* productListBrowser() { return productList_.get(); }
    /// The suggestion list under the keyword box. Null before startUp().
    SuggestionList* suggestionList() { return suggestions_.get(); }
    const settings::Settings& settings() const { return settings_; }
    const std::filesystem::path& configPath() const { return configPath_; }

    /// Milliseconds since the system started, taken while the window was
    /// created.
    std::int64_t startTime() const { return startTime_; }
    /// True while an alert popup is open.
    bool popupOpen() const;
    /// "价格走势" of the card area's menu: asks the service for the price
    /// history of card `card`'s item (1, 2, …) and shows it as a chart, or
    /// says in a box why there is none.
    void showPriceHistory(int card);
    /// The alert popup and its sound; made at the first alert, null before.
    desktop::popup::PopupNotifier* popupNotifier() { return popup_.get(); }

    /// The openAlertPopup job: the alert popup with its sound, then the card
    /// list scrolled to its last card, which the alert is about.
    void openAlertPopup(const std::string& title, const std::string& message);

    /// The update check (检查更新 in the popup menus runs it with
    /// UpdateCheckMode::Menu); the start runs it once with
    /// UpdateCheckMode::StartUp. UI thread; the window stays live while it
    /// waits for the network.
    void checkForUpdate(client::UpdateCheckMode mode);

    /// The control with a designed name; null for a name the window lacks.
    QObject* control(std::string_view name) const;

    /// The monitoring pass and the loop that 选择框开始监控 starts. Null
    /// before startUp().
    monitor::MonitorCycle* monitorCycle() { return monitorCycle_.get(); }
    monitor::MonitorLoop* monitorLoop() { return monitorLoop_.get(); }

    /// The monitor list's popup menu "监控列表右键".
    QMenu* monitorListMenu() const { return monitorListMenu_.get(); }

    /// Writes Config.data now (the window's boxes and the monitor list).
    void saveControls();

    /// True while a save of the boxes the user edited waits for the typing
    /// to pause.
    bool savePending() const;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The rule editor and both popup menus, which commands they run beside
    // each item.
    void buildRuleEditorAndMenus();

    // The steps of the creation sequence, in their order.
    void setCaption();
    void showOnlyTheShownWidth();
    void createResultLock();
    void takeStartTime();
    void buildCardList();
    void connectCardLinks();
    void connectHelpMarkAndTimeButton();
    void loadControlStates();
    void setUpSuggestions();
    void setUpStatusBar();
    void setUpTray();
    void makeMachineIdIfMissing();
    void applySkin();
    void setMonitorListRowHeight();
    void startMonitoringIfTicked();
    void checkForUpdateAtStart();

    // The test button and the stop command's hold on the hidden browser.
    void wireLinkProbe();

    // What the user types or ticks in a stored control is saved once the
    // edits pause (saveDelay), not only at the close.
    void saveStoredEditsSoon();
    // Monitoring on this data directory: the window takes its monitor lock
    // when monitoring first starts and keeps it; ticking 开始监控 while
    // another program holds it unticks the box and says why.
    void startMonitoring();
    bool claimMonitoring();
    // Lets the monitor lock go for a new version of the program, which
    // takes over; taken again when that fails to start.
    bool startNewVersion(const std::filesystem::path& program);

    void shutDown();
    // Shown, restored, centred and in front.
    void bringBack();

    // The housekeeping commands behind the popup menus and the question mark.
    HousekeepingCommands housekeeping();
    void setUpStartWithSystem();
    void sendFeedback();
    void openHelpDocument();

    Options options_;
    settings::Settings settings_;
    std::filesystem::path configPath_;
    // The start-up notices about Settings.ini and Config.data.
    std::vector<std::string> startNotices_;
    std::unique_ptr<MessageBoxes> boxes_;
    std::unique_ptr<DesktopUiDispatcher> dispatcher_;
    std::unique_ptr<DesktopControlState> controls_;
    std::unique_ptr<search::ResultTable> table_;
    std::unique_ptr<search::HandoverSlot> handover_;
    std::unique_ptr<search::SearchController> searchController_;
    std::unique_ptr<TrayController> tray_;
    // Built with the window's controls; the card list takes it over.
    desktop::cards::CardTemplate cardTemplate_;
    // The menus outlive the presenter and the rule editor, which open them.
    std::unique_ptr<QMenu> cardAreaMenu_;
    std::unique_ptr<QMenu> monitorListMenu_;
    std::unique_ptr<desktop::cards::ResultPresenter> presenter_;
    // Shared with the price charts' refresh threads, which may outlive the
    // window's own members by the moment it takes them to stop.
    std::shared_ptr<client::ServiceClient> service_;
    std::unique_ptr<links::DirectLinkResolver> resolver_;
    std::unique_ptr<links::DealLinkActions> linkActions_;
    std::unique_ptr<ProductListBrowser> productList_;
    std::unique_ptr<SuggestionList> suggestions_;
    std::unique_ptr<client::UpdateCheck> updateCheck_;
    std::unique_ptr<desktop::popup::PopupNotifier> popup_;
    std::unique_ptr<probe::LinkProbe> linkProbe_;
    std::unique_ptr<desktop::rules::RuleEditor> ruleEditor_;
    std::unique_ptr<monitor::PushHold> pushHold_;
    std::unique_ptr<monitor::AlertedItems> alertedItems_;
    std::unique_ptr<monitor::MonitorCycle> monitorCycle_;
    std::unique_ptr<monitor::MonitorLoop> monitorLoop_;
    std::optional<platform::DataDirectoryLock> monitorLock_;
    QTimer* saveTimer_ = nullptr;

    std::int64_t startTime_ = 0;
    bool waitsInTray_ = false;
    bool shutDown_ = false;
};

} // namespace tessaro::desktop
