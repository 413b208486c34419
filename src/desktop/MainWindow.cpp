#include "desktop/MainWindow.h"

#include "settings/ConfigStore.h"
#include "platform/DataDirectory.h"
#include "settings/HelpDocument.h"
#include "platform/MachineId.h"
#include "controls/MainWindowControls.h"
#include "settings/StartState.h"
#include "platform/Uptime.h"
#include "desktop/ControlFactory.h"
#include "desktop/DesktopControlState.h"
#include "desktop/DesktopUiDispatcher.h"
#include "desktop/MessageBoxes.h"
#include "desktop/PriceChartDialog.h"
#include "desktop/ProductListBrowser.h"
#include "desktop/QtText.h"
#include "desktop/ReportList.h"
#include "desktop/Skin.h"
#include "desktop/SuggestionList.h"
#include "desktop/StatusBar.h"
#include "desktop/TrayController.h"
#include "desktop/WindowFit.h"
#include "desktop/WindowMenus.h"
#include "display/CardTemplateControls.h"
#include "desktop/cards/CardList.h"
#include "desktop/cards/EventHook.h"
#include "desktop/cards/ResultPresenter.h"
#include "links/DealLinkActions.h"
#include "links/DirectLinkResolver.h"
#include "monitor/BentPushTargets.h"
#include "monitor/ItemRepeats.h"
#include "monitor/MonitorCycle.h"
#include "monitor/PushHold.h"
#include "client/PriceHistory.h"
#include "monitor/MonitorLoop.h"
#include "desktop/rules/RuleEditor.h"
#include "desktop/popup/PopupNotifier.h"
#include "probe/LinkProbe.h"
#include "search/HandoverSlot.h"
#include "search/ResultColumn.h"
#include "search/ResultTable.h"
#include "search/UpdateTime.h"
#include "client/Feedback.h"
#include "client/ProgramStarter.h"
#include "client/ServiceClient.h"
#include "util/http/HttpClient.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>

namespace tessaro::desktop {

namespace {

// What Config.data leaves out: the controls the window's table marks as not
// stored (the result table, which belongs to one run).
const std::string& storedExclusions()
{
    static const std::string exclusions = controls::storedExclusions(display::mainWindowWithCardTemplate());
    return exclusions;
}

constexpr int StatusPaneWidth = 832;
constexpr int MonitorListRowHeight = 26;

// The widget of the control with a designed name; null when the window has
// none of that name and kind.
template <typename Widget>
Widget* widget(const QWidget& window, std::string_view name)
{
    return window.findChild<Widget*>(fromUtf8(name));
}

} // namespace

MainWindow::MainWindow() : MainWindow(Options{})
{
}

MainWindow::MainWindow(Options options) : options_(std::move(options))
{
    if (!options_.uptime)
        options_.uptime = &platform::uptimeMilliseconds;
    if (!options_.exitProgram)
        options_.exitProgram = [](int exitCode) { std::_Exit(exitCode); };
    if (!options_.trayAvailable)
        options_.trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    if (!options_.autostart) {
        const char* autostart = std::getenv("TESSARO_AUTOSTART");
        options_.autostart = autostart && std::string_view(autostart) == "1";
    }
    if (!options_.scraperFactory)
        options_.scraperFactory = &search::makeScraper;

    settings_ = settings::Settings::load();
    // The extra authority is process-wide; an unset one leaves it as it is.
    util::prepareHttpClient(settings_.tlsCaFile());
    configPath_ = platform::dataDirectory() / "Config.data";

    setObjectName(QStringLiteral("MainWindow"));
    resize(controls::DesignedWidth, controls::ClientHeight);
    for (const controls::DesignedControl& designed : controls::mainWindowControls())
        createControl(designed, *this);
    if (auto* cardArea = widget<QWidget>(*this, controls::CardArea))
        cardTemplate_ = desktop::cards::buildCardTemplate(*cardArea);

    boxes_ = std::make_unique<MessageBoxes>(*this);
    dispatcher_ = std::make_unique<DesktopUiDispatcher>(*boxes_);
    dispatcher_->setAlertJob([this](const std::string& title, const std::string& message) {
        openAlertPopup(title, message);
    });
    // Every control of the window, the card template's included, as the
    // headless front end holds them.
    controls_ = std::make_unique<DesktopControlState>(*this, display::mainWindowWithCardTemplate());
    table_ = std::make_unique<search::ResultTable>();
    // The service's addresses are this run's: empty until the first use.
    service_ = std::make_shared<client::ServiceClient>(settings_);
    updateCheck_ = std::make_unique<client::UpdateCheck>(
        *controls_, *dispatcher_, settings_,
        client::UpdateCheck::Options{
            .appVersion = std::string(AppVersion),
            .downloadDirectory = platform::dataDirectory(),
            .showStartPage =
                [this](const std::string& address) {
                    if (productList_)
                        productList_->load(address);
                },
            .startProgram = [this](const std::filesystem::path& program) { return startNewVersion(program); },
            // After the check has returned, as a close of the window would.
            .endProgram = [this] { QTimer::singleShot(0, this, [this] { shutDown(); }); },
        });
    buildRuleEditorAndMenus();
}

MainWindow::~MainWindow()
{
    // A worker may be waiting for this thread right now (a control access, a
    // card): release it and refuse what follows, then stop and join the
    // workers, which can no longer wait for anything but their stop.
    controls_->close();
    dispatcher_->close();
    searchController_.reset();
    // The loop ends before the hidden browser goes: a pass may be resolving
    // a link through it. A resolution under way is abandoned first.
    if (linkProbe_)
        linkProbe_->abandon();
    monitorLoop_.reset();
    linkProbe_.reset();
    productList_.reset();
}

void MainWindow::startUp()
{
    // No alert popup is open before the first alert (popupOpen()).
    setCaption();
    showOnlyTheShownWidth();
    createResultLock();
    takeStartTime();
    buildCardList();
    connectCardLinks();
    connectHelpMarkAndTimeButton();
    loadControlStates();
    saveStoredEditsSoon();
    setUpSuggestions();
    setUpStatusBar();
    setUpTray();
    makeMachineIdIfMissing();
    applySkin();
    setMonitorListRowHeight();
    startMonitoringIfTicked();
    checkForUpdateAtStart();

    if (!waitsInTray_)
        show();
}

controls::ControlState& MainWindow::controls()
{
    return *controls_;
}

QObject* MainWindow::control(std::string_view name) const
{
    return controls_->object(name);
}

bool MainWindow::popupOpen() const
{
    return popup_ && !popup_->popupClosed();
}

void MainWindow::openAlertPopup(const std::string& title, const std::string& message)
{
    if (!popup_) {
        popup_ = std::make_unique<desktop::popup::PopupNotifier>(desktop::popup::PopupNotifier::Options{
            .bringBackMainWindow = [this] { bringBack(); },
            .availableGeometry = options_.popupArea,
            .soundFile = {},
            .playSound = options_.playAlertSound,
        });
    }
    popup_->openAlertPopup(title, message);
    // The cards the alert is about were added last.
    if (presenter_)
        presenter_->cardList().列表_滚动到尾部();
}

void MainWindow::bringBack()
{
    if (tray_) {
        tray_->bringBack();
        return;
    }
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::setCaption()
{
    setWindowTitle(fromUtf8(std::string(Caption) + " v" + std::string(AppVersion)));
}

void MainWindow::showOnlyTheShownWidth()
{
    // The auxiliary controls lie beyond it and are never seen; the size is
    // fixed, so that neither they nor a cut-off search bar ever show. On a
    // screen too low for the design the card area gives up the difference
    // (before the card list reads its height), and the window is placed on
    // the screen's free area.
    QRect available(0, 0, controls::ShownWidth, controls::ClientHeight + WindowFit::FrameAllowance);
    if (options_.screenArea)
        available = options_.screenArea();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        available = screen->availableGeometry();
    const int height = WindowFit::clientHeight(available);
    WindowFit::placeControls(*this, height);
    setFixedSize(controls::ShownWidth, height);
    if (height < controls::ClientHeight)
        move(available.x() + std::max(0, (available.width() - controls::ShownWidth) / 2), available.y());
}

void MainWindow::takeStartTime()
{
    startTime_ = options_.uptime();
}

void MainWindow::createResultLock()
{
    // The hand-over slot carries resultLock, which orders the rows of the
    // search workers (and of the monitoring cycle) with their cards.
    handover_ = std::make_unique<search::HandoverSlot>(*table_, *dispatcher_);
    searchController_ = std::make_unique<search::SearchController>(*controls_, settings_, *dispatcher_, *table_,
                                                                   *handover_, options_.scraperFactory);
    // The search button is the start-and-stop switch; Enter in the keyword
    // box presses it.
    auto press = [this] { searchController_->pressSearchButton(); };
    if (auto* button = widget<QPushButton>(*this, controls::SearchButton))
        connect(button, &QPushButton::clicked, this, press);
    if (auto* keyword = widget<QLineEdit>(*this, controls::KeywordBox))
        connect(keyword, &QLineEdit::returnPressed, this, press);
    wireLinkProbe();
}

void MainWindow::setUpSuggestions()
{
    // After the control states are loaded, so that the loaded keyword asks
    // for nothing.
    auto* keyword = widget<QLineEdit>(*this, controls::KeywordBox);
    auto* list = widget<QListWidget>(*this, controls::SuggestionListBox);
    if (!keyword || !list)
        return;
    suggestions_ = std::make_unique<SuggestionList>(
        *keyword, *list,
        SuggestionList::Options{
            .host = settings_.suggestionHost(),
            .uptime = options_.uptime,
            .startTime = startTime_,
        });
    // A search hides the list; a reply still on its way must not show it
    // again.
    auto dropReply = [this] { suggestions_->dropPendingReply(); };
    if (auto* button = widget<QPushButton>(*this, controls::SearchButton))
        connect(button, &QPushButton::clicked, this, dropReply);
    connect(keyword, &QLineEdit::returnPressed, this, dropReply);
}

void MainWindow::wireLinkProbe()
{
    // The probe object is cheap; its web engine is made only when it first
    // navigates, so the start initialises none.
    linkProbe_ = std::make_unique<probe::LinkProbe>(
        *dispatcher_, probe::LinkProbe::Options{
                          .shopStems = settings_.shopDomainStems(),
                          .timeLimit = std::chrono::milliseconds(settings_.probeTimeLimitMs()),
                          .host = widget<QWidget>(*this, controls::LinkTargetWebBrowser),
                      });
    // Stopping a search abandons a link resolution under way.
    searchController_->setAbandonLinkResolution([this] { linkProbe_->abandon(); });
    // The test button sends the probe to the test link; nothing waits.
    if (auto* button = widget<QPushButton>(*this, controls::TestLinkButton))
        connect(button, &QPushButton::clicked, this, [this] { linkProbe_->navigate(settings_.probeTestLink()); });
}

void MainWindow::buildCardList()
{
    // The presenter sets the card list up from the card template inside
    // 图片框背板 and moves the loading picture over the card area; the card
    // jobs of the workers go to it.
    presenter_ = std::make_unique<desktop::cards::ResultPresenter>(desktop::cards::ResultPresenterControls{
        .window = this,
        .carrier = widget<QWidget>(*this, controls::CardArea),
        .scrollBar = widget<QScrollBar>(*this, controls::CardScrollBar),
        .loadingPicture = widget<QWidget>(*this, controls::LoadingPicture),
        .productListBrowser = widget<QWidget>(*this, controls::ProductListWebBrowser),
        .cardTemplate = cardTemplate_,
        .cardAreaMenu = cardAreaMenu_.get(),
    });
    dispatcher_->setCardJobs([this](controls::DealCardSlot& slot,
                                    std::uint64_t generation) { presenter_->addDealCard(slot, generation); },
                             [this] { presenter_->clearCards(); });
}

void MainWindow::connectCardLinks()
{
    // A click on a card's label names the clone it came from; the card list
    // finds the card, and card k shows row k - 1.
    links::HiddenBrowser* browser = options_.hiddenBrowser ? options_.hiddenBrowser : linkProbe_.get();
    resolver_ = std::make_unique<links::DirectLinkResolver>(settings_, browser);
    linkActions_ = std::make_unique<links::DealLinkActions>(*controls_, *dispatcher_, *table_, *resolver_, *service_);
    // A product-list page that asks for a 什么值得买 link gives up a hidden-
    // browser wait under way.
    linkActions_->setCancelLinkResolution([this] { linkProbe_->abandon(); });
    const desktop::cards::CardTemplate& t = presenter_->cardTemplate();
    const auto cardOf = [this](QWidget* source) { return presenter_->cardList().获取_标签表项序号(source); };
    const desktop::cards::CardLabel* coupons[] = {t.标签商品链接1, t.标签商品链接2, t.标签商品链接3, t.标签商品链接4};
    for (int n = 1; n <= 4; ++n) {
        connect(coupons[n - 1], &desktop::cards::CardLabel::leftButtonReleased, this,
                [this, cardOf, n](QWidget* source) { linkActions_->openCouponLink(cardOf(source), n); });
    }
    connect(t.标签商品直达链接, &desktop::cards::CardLabel::leftButtonReleased, this,
            [this, cardOf](QWidget* source) { linkActions_->openDirectLink(cardOf(source)); });
    connect(t.标签复制文案, &desktop::cards::CardLabel::leftButtonReleased, this,
            [this, cardOf](QWidget* source) { linkActions_->copyDealText(cardOf(source)); });
    connect(t.标签商品标题, &desktop::cards::CardLabel::doubleClicked, this,
            [this, cardOf](QWidget* source) { linkActions_->openDealPage(cardOf(source)); });

    // The start page's links ask for deals by command addresses.
    productList_ = std::make_unique<ProductListBrowser>(
        widget<QWidget>(*this, controls::ProductListWebBrowser),
        [this](const std::string& address) { linkActions_->handleProductListCommand(address); });
}

void MainWindow::buildRuleEditorAndMenus()
{
    ruleEditor_ = std::make_unique<desktop::rules::RuleEditor>(*this, *controls_, *dispatcher_, settings_, *service_);
    // A rule the user added, deleted or pasted is on disk at once, not only
    // when the window closes: a logout, a kill or a crash loses none.
    ruleEditor_->onListChanged([this] { saveControls(); });
    cardAreaMenu_ = makeCardAreaMenu(*this, housekeeping(), [this] { showPriceHistory(presenter_->menuCard()); });
    monitorListMenu_ = makeMonitorListMenu(*this, *ruleEditor_, housekeeping());
    ruleEditor_->setListMenu(*monitorListMenu_);
}

void MainWindow::showPriceHistory(int card)
{
    constexpr std::string_view Title = "价格走势";
    const std::optional<search::ResultRow> row = card > 0 ? table_->row(card - 1) : std::nullopt;
    if (!row) {
        dispatcher_->messageBox("请在一张卡片上点右键，再选价格走势。", Title, controls::MessageBoxButtons::Ok);
        return;
    }
    // The shop's own link names the item best; the resolved one when known.
    const auto cell = [&row](int column) { return (*row)[static_cast<std::size_t>(column)]; };
    std::string link = cell(search::ResultColumn::TrueDirectLink);
    if (link.empty())
        link = cell(search::ResultColumn::DirectLink);
    if (link.empty())
        link = cell(search::ResultColumn::DealLink);
    std::optional<client::PriceHistory> history;
    dispatcher_->runWhileHandlingEvents([&] { history = client::fetchPriceHistory(*service_, link); });
    if (!history) {
        dispatcher_->messageBox("没有取到价格记录，请稍后再试。", Title, controls::MessageBoxButtons::Ok);
        return;
    }
    if (history->points.empty()) {
        dispatcher_->messageBox("还没有这件商品的价格记录。", Title, controls::MessageBoxButtons::Ok);
        return;
    }
    // While open, the chart asks again for the same link off the UI thread.
    auto* chart = new PriceChartDialog(
        *history, cell(search::ResultColumn::Title), this,
        [service = service_, link](std::stop_token stop) { return client::fetchPriceHistory(*service, link, stop); },
        options_.priceChartRefresh);
    chart->setAttribute(Qt::WA_DeleteOnClose);
    chart->show();
}

HousekeepingCommands MainWindow::housekeeping()
{
    return {
        .startWithSystem = [this] { setUpStartWithSystem(); },
        .checkForUpdate = [this] { checkForUpdate(client::UpdateCheckMode::Menu); },
        .sendFeedback = [this] { sendFeedback(); },
        .openHelpDocument = [this] { openHelpDocument(); },
    };
}

void MainWindow::connectHelpMarkAndTimeButton()
{
    if (auto* questionMark = widget<QLabel>(*this, controls::PushKeyHelpLabel)) {
        questionMark->installEventFilter(new desktop::cards::EventHook(
            [this](QObject*, QEvent* event) {
                if (event->type() == QEvent::MouseButtonRelease
                    && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                    openHelpDocument();
                return false;
            },
            questionMark));
    }
    // The auxiliary button, beyond the shown width, runs the relative-time
    // rule and keeps nothing of it.
    if (auto* button = widget<QPushButton>(*this, controls::RelativeTimeButton))
        connect(button, &QPushButton::clicked, this, [] { static_cast<void>(search::parseUpdateTime("11小时前")); });
}

void MainWindow::setUpStartWithSystem()
{
    const std::filesystem::path program =
        options_.autostartProgram.empty() ? platform::runningProgram() : options_.autostartProgram;
    platform::setUpStartWithSystem(*dispatcher_, program,
                                   options_.autostartPlaces ? *options_.autostartPlaces
                                                            : platform::AutostartPlaces::fromEnvironment());
}

void MainWindow::sendFeedback()
{
    client::sendFeedback(*dispatcher_, settings_, AppVersion,
                         options_.processorId ? *options_.processorId : platform::processorIdText());
}

void MainWindow::openHelpDocument()
{
    settings::openHelpDocument(*dispatcher_, settings_);
}

void MainWindow::loadControlStates()
{
    // What the user must hear about Settings.ini and Config.data is shown
    // in the status bar once it exists.
    startNotices_ =
        settings::loadStartState(*controls_, settings::ConfigStore(configPath_), storedExclusions(), settings_);
    // A rule whose push target could reach another address is kept, unticked.
    for (std::string& notice : monitor::untickBentRules(*controls_))
        startNotices_.push_back(std::move(notice));
}

void MainWindow::setUpStatusBar()
{
    if (auto* bar = widget<StatusBar>(*this, controls::MainStatusBar))
        bar->addPane(StatusPaneWidth, startNotices_.empty() ? QStringLiteral("欢迎使用")
                                                            : fromUtf8(settings::joinNotices(startNotices_)));
}

void MainWindow::setUpTray()
{
    const std::int64_t uptime = options_.uptime();
    tray_ = std::make_unique<TrayController>(*this, Skin::icon(), options_.uptime, *options_.trayAvailable);
    tray_->showIcon();
    // Started together with the system: wait in the tray. Without a tray
    // the window shows, so that it is never out of reach.
    const bool startedWithSystem = uptime < AutostartUptime || *options_.autostart;
    waitsInTray_ = startedWithSystem && tray_->trayAvailable();
}

void MainWindow::makeMachineIdIfMissing()
{
    // Made once; Config.data keeps it for every later start.
    if (controls_->text(controls::MachineIdBox).empty())
        controls_->setText(controls::MachineIdBox, platform::makeMachineId());
}

void MainWindow::applySkin()
{
    Skin::apply(*this);
    setWindowIcon(Skin::icon());
}

void MainWindow::setMonitorListRowHeight()
{
    if (auto* list = widget<ReportList>(*this, controls::MonitorReportList))
        list->setRowHeight(MonitorListRowHeight);
}

void MainWindow::startMonitoringIfTicked()
{
    // The loop belongs to the window; ticking 选择框开始监控 starts it and
    // unticking ends its wait at once (a pass under way finishes).
    monitor::MonitorClock clock = options_.monitorClock ? *options_.monitorClock : monitor::MonitorClock::system();
    // StartTime and the grace it sets are read on one clock.
    if (!options_.monitorClock)
        clock.now = options_.uptime;
    pushHold_ = std::make_unique<monitor::PushHold>(monitor::PushLimits::fromSettings(settings_),
                                                    configPath_.parent_path() / monitor::HeldPushesFile);
    alertedItems_ = std::make_unique<monitor::AlertedItems>(monitor::RepeatLimits::fromSettings(settings_),
                                                            configPath_.parent_path() / monitor::AlertedItemsFile);
    monitorCycle_ = std::make_unique<monitor::MonitorCycle>(monitor::MonitorCycle::Dependencies{
        .controls = *controls_,
        .ui = *dispatcher_,
        .settings = settings_,
        .table = *table_,
        .handover = *handover_,
        .service = *service_,
        .resolver = *resolver_,
        .clock = clock,
        .startTime = startTime_,
        .lastSeenFile = configPath_.parent_path() / monitor::LastSeenLinkFile,
        .pushHold = pushHold_.get(),
        .alertedItems = alertedItems_.get(),
    });
    monitorLoop_ = std::make_unique<monitor::MonitorLoop>(*controls_, *monitorCycle_, clock);
    if (auto* box = widget<QCheckBox>(*this, controls::StartMonitoringBox)) {
        connect(box, &QCheckBox::toggled, this, [this](bool ticked) {
            if (ticked)
                startMonitoring();
            else
                monitorLoop_->wake();
        });
    }
    // As if the user had ticked it.
    if (controls_->isChecked(controls::StartMonitoringBox))
        startMonitoring();
}

void MainWindow::startMonitoring()
{
    if (claimMonitoring()) {
        monitorLoop_->start();
        return;
    }
    // Two programs monitoring one data directory would send every alert
    // twice: the other one goes on, this window does not start.
    controls_->setChecked(controls::StartMonitoringBox, false);
    controls_->setText(controls::MainStatusBar, std::string(MonitoredElsewhereText));
}

bool MainWindow::claimMonitoring()
{
    if (!monitorLock_)
        monitorLock_ =
            platform::DataDirectoryLock::tryTake(configPath_.parent_path(), platform::DataDirectoryLock::MonitorRole);
    return monitorLock_.has_value();
}

bool MainWindow::startNewVersion(const std::filesystem::path& program)
{
    const bool held = monitorLock_.has_value();
    monitorLock_.reset();
    const bool started =
        options_.startProgram ? options_.startProgram(program) : client::startProgramDetached(program);
    if (!started && held)
        claimMonitoring();
    return started;
}

void MainWindow::checkForUpdateAtStart()
{
    // From the event loop, once the window is up: the start does not wait
    // for the service.
    QTimer::singleShot(0, this, [this] { checkForUpdate(client::UpdateCheckMode::StartUp); });
}

void MainWindow::checkForUpdate(client::UpdateCheckMode mode)
{
    updateCheck_->checkForUpdate(mode);
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || !tray_ || !tray_->trayAvailable())
        return;
    // A minimised window lives only in the tray. Hidden after the state
    // change has been handled, not inside it.
    QTimer::singleShot(0, this, [this] {
        if (isMinimized())
            tray_->hideToTray();
    });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    shutDown();
    event->accept();
}

void MainWindow::saveStoredEditsSoon()
{
    saveTimer_ = new QTimer(this);
    saveTimer_->setSingleShot(true);
    saveTimer_->setInterval(options_.saveDelay);
    connect(saveTimer_, &QTimer::timeout, this, [this] { saveControls(); });
    // Each edit restarts the wait, so a word typed is one small write. Only
    // what the user does counts: the loaded states and the program's own
    // changes emit neither textEdited nor clicked.
    const auto restart = [this] { saveTimer_->start(); };
    for (const controls::DesignedControl& designed : controls::mainWindowControls()) {
        if (!designed.stored)
            continue;
        QObject* object = controls_->object(designed.name);
        if (auto* box = qobject_cast<QLineEdit*>(object))
            connect(box, &QLineEdit::textEdited, this, restart);
        else if (auto* button = qobject_cast<QAbstractButton*>(object); button && button->isCheckable())
            connect(button, &QAbstractButton::clicked, this, restart);
        else if (auto* list = qobject_cast<QTreeWidget*>(object))
            // A rule ticked or unticked in the list.
            connect(list, &QTreeWidget::itemChanged, this, restart);
    }
}

bool MainWindow::savePending() const
{
    return saveTimer_ && saveTimer_->isActive();
}

void MainWindow::saveControls()
{
    if (saveTimer_)
        saveTimer_->stop();
    settings::ConfigStore(configPath_).persistControls(*controls_, "写", storedExclusions());
}

void MainWindow::shutDown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    saveControls();
    if (tray_)
        tray_->removeIcon();
    // At once: worker threads still running are not waited for.
    options_.exitProgram(0);
}

} // namespace tessaro::desktop

#include "moc_MainWindow.cpp"
