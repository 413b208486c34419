#include "desktop/MainWindow.h"

#include "app/ConfigStore.h"
#include "app/DataDirectory.h"
#include "app/HelpDocument.h"
#include "app/MachineId.h"
#include "app/MainWindowControls.h"
#include "app/StartState.h"
#include "app/Uptime.h"
#include "desktop/ControlFactory.h"
#include "desktop/DesktopControlState.h"
#include "desktop/DesktopUiDispatcher.h"
#include "desktop/MessageBoxes.h"
#include "desktop/ProductListBrowser.h"
#include "desktop/QtText.h"
#include "desktop/ReportList.h"
#include "desktop/Skin.h"
#include "desktop/SuggestionList.h"
#include "desktop/StatusBar.h"
#include "desktop/TrayController.h"
#include "display/CardTemplateControls.h"
#include "display/ui/CardList.h"
#include "display/ui/EventHook.h"
#include "display/ui/ResultPresenter.h"
#include "links/DealLinkActions.h"
#include "links/DirectLinkResolver.h"
#include "monitor/MonitorCycle.h"
#include "monitor/MonitorList.h"
#include "monitor/MonitorLoop.h"
#include "monitor/MonitorSharing.h"
#include "monitor/MonitorUpload.h"
#include "notify/ui/PopupNotifier.h"
#include "probe/LinkProbe.h"
#include "search/HandoverSlot.h"
#include "search/ResultTable.h"
#include "search/UpdateTime.h"
#include "service/Feedback.h"
#include "service/ServiceClient.h"
#include "util/http/HttpClient.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdlib>

namespace tessaro::desktop {

namespace {

// What Config.data leaves out: the controls the window's table marks as not
// stored (the result table, which belongs to one run).
const std::string& storedExclusions()
{
    static const std::string exclusions = app::storedExclusions(display::mainWindowWithCardTemplate());
    return exclusions;
}

constexpr int StatusPaneWidth = 832;
constexpr int MonitorListRowHeight = 26;

// A stand-in for the subscription code when no picture file is set or it
// cannot be read: a white square with the three corner marks of a QR code.
QPixmap drawnQrStandIn(QSize size)
{
    QPixmap picture(size);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    const int side = std::min(size.width(), size.height());
    const int mark = side * 7 / 29;
    const int margin = side / 29;
    const int module = std::max(1, mark / 7);
    auto drawMark = [&](int x, int y) {
        painter.fillRect(x, y, mark, mark, Qt::black);
        painter.fillRect(x + module, y + module, mark - 2 * module, mark - 2 * module, Qt::white);
        painter.fillRect(x + 2 * module, y + 2 * module, mark - 4 * module, mark - 4 * module, Qt::black);
    };
    drawMark(margin, margin);
    drawMark(side - margin - mark, margin);
    drawMark(margin, side - margin - mark);
    return picture;
}


} // namespace

MainWindow::MainWindow() : MainWindow(Options{}) {}

MainWindow::MainWindow(Options options) : options_(std::move(options))
{
    if (!options_.uptime)
        options_.uptime = &app::uptimeMilliseconds;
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

    settings_ = app::Settings::load();
    // The extra authority is process-wide; an unset one leaves it as it is.
    util::prepareHttpClient(settings_.tlsCaFile());
    configPath_ = app::dataDirectory() / "Config.data";

    setObjectName(QStringLiteral("MainWindow"));
    resize(app::DesignedWidth, app::ClientHeight);
    for (const app::DesignedControl& designed : app::mainWindowControls())
        createControl(designed, *this);
    if (auto* cardArea = findChild<QWidget*>(fromUtf8(app::CardArea)))
        cardTemplate_ = display::ui::buildCardTemplate(*cardArea);

    boxes_ = std::make_unique<MessageBoxes>(*this);
    dispatcher_ = std::make_unique<DesktopUiDispatcher>(*boxes_);
    dispatcher_->setAlertJob(
        [this](const std::string& title, const std::string& message) { openAlertPopup(title, message); });
    // Every control of the window, the card template's included, as the
    // headless front end holds them.
    controls_ = std::make_unique<DesktopControlState>(*this, display::mainWindowWithCardTemplate());
    table_ = std::make_unique<search::ResultTable>();
    // The service's addresses are this run's: empty until the first use.
    service_ = std::make_unique<service::ServiceClient>(settings_);
    updateCheck_ = std::make_unique<service::UpdateCheck>(
        *controls_, *dispatcher_, settings_,
        service::UpdateCheck::Options{
            .appVersion = std::string(AppVersion),
            .downloadDirectory = app::dataDirectory(),
            .showStartPage =
                [this](const std::string& address) {
                    if (productList_)
                        productList_->load(address);
                },
            .startProgram = options_.startProgram,
            // After the check has returned, as a close of the window would.
            .endProgram = [this] { QTimer::singleShot(0, this, [this] { shutDown(); }); },
        });
    connectMonitorEditor();
    setUpWxPusherQrPicture();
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
    markNoPopupOpen();
    setCaption();
    showOnlyTheShownWidth();
    createResultLock();
    takeStartTime();
    buildCardList();
    connectCardLinks();
    connectMenuCommands();
    loadControlStates();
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

app::ControlState& MainWindow::controls()
{
    return *controls_;
}

QObject* MainWindow::control(std::string_view name) const
{
    return controls_->object(name);
}

int MainWindow::popupState() const
{
    if (popup_)
        return popup_->popupClosed() ? 1 : 0;
    return popupState_;
}

void MainWindow::openAlertPopup(const std::string& title, const std::string& message)
{
    if (!popup_) {
        popup_ = std::make_unique<notify::ui::PopupNotifier>(notify::ui::PopupNotifier::Options{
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

void MainWindow::markNoPopupOpen()
{
    popupState_ = 1;
}

void MainWindow::setCaption()
{
    setWindowTitle(fromUtf8(std::string(Caption) + " v" + std::string(AppVersion)));
}

void MainWindow::showOnlyTheShownWidth()
{
    // The auxiliary controls lie beyond it and are never seen; the size is
    // fixed, so that neither they nor a cut-off search bar ever show.
    setFixedSize(app::ShownWidth, app::ClientHeight);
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
    if (auto* button = findChild<QPushButton*>(QStringLiteral("按钮搜索")))
        connect(button, &QPushButton::clicked, this, press);
    if (auto* keyword = findChild<QLineEdit*>(QStringLiteral("编辑框搜索词")))
        connect(keyword, &QLineEdit::returnPressed, this, press);
    wireLinkProbe();
}

void MainWindow::setUpSuggestions()
{
    // After the control states are loaded, so that the loaded keyword asks
    // for nothing.
    auto* keyword = findChild<QLineEdit*>(QStringLiteral("编辑框搜索词"));
    auto* list = findChild<QListWidget*>(QStringLiteral("列表框提示词"));
    if (!keyword || !list)
        return;
    suggestions_ = std::make_unique<SuggestionList>(*keyword, *list,
                                                    SuggestionList::Options{
                                                        .host = settings_.suggestionHost(),
                                                        .uptime = options_.uptime,
                                                        .startTime = startTime_,
                                                    });
    // A search hides the list; a reply still on its way must not show it
    // again.
    auto dropReply = [this] { suggestions_->dropPendingReply(); };
    if (auto* button = findChild<QPushButton*>(QStringLiteral("按钮搜索")))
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
                          .host = findChild<QWidget*>(QStringLiteral("超文本浏览框取目标链接")),
                      });
    // Stopping a search abandons a link resolution under way.
    searchController_->setAbandonLinkResolution([this] { linkProbe_->abandon(); });
    // The test button sends the probe to the test link; nothing waits.
    if (auto* button = findChild<QPushButton*>(QStringLiteral("按钮1")))
        connect(button, &QPushButton::clicked, this, [this] { linkProbe_->navigate(settings_.probeTestLink()); });
}

void MainWindow::buildCardList()
{
    // The presenter sets the card list up from the card template inside
    // 图片框背板 and moves the loading picture over the card area; the card
    // jobs of the workers go to it.
    presenter_ = std::make_unique<display::ui::ResultPresenter>(display::ui::ResultPresenterControls{
        .window = this,
        .carrier = findChild<QWidget*>(fromUtf8(app::CardArea)),
        .scrollBar = findChild<QScrollBar*>(QStringLiteral("纵向滚动条1")),
        .loadingPicture = findChild<QWidget*>(QStringLiteral("图片框载入中")),
        .productListBrowser = findChild<QWidget*>(QStringLiteral("超文本浏览框商品列表")),
        .cardTemplate = cardTemplate_,
    });
    dispatcher_->setCardJobs(
        [this](app::DealCardSlot& slot, std::uint64_t generation) { presenter_->addDealCard(slot, generation); },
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
    const display::ui::CardTemplate& t = presenter_->cardTemplate();
    const auto cardOf = [this](QWidget* source) { return presenter_->cardList().获取_标签表项序号(source); };
    const display::ui::CardLabel* coupons[] = {t.标签商品链接1, t.标签商品链接2, t.标签商品链接3, t.标签商品链接4};
    for (int n = 1; n <= 4; ++n) {
        connect(coupons[n - 1], &display::ui::CardLabel::leftButtonReleased, this,
                [this, cardOf, n](QWidget* source) { linkActions_->openCouponLink(cardOf(source), n); });
    }
    connect(t.标签商品直达链接, &display::ui::CardLabel::leftButtonReleased, this,
            [this, cardOf](QWidget* source) { linkActions_->openDirectLink(cardOf(source)); });
    connect(t.标签复制文案, &display::ui::CardLabel::leftButtonReleased, this,
            [this, cardOf](QWidget* source) { linkActions_->copyDealText(cardOf(source)); });
    connect(t.标签商品标题, &display::ui::CardLabel::doubleClicked, this,
            [this, cardOf](QWidget* source) { linkActions_->openDealPage(cardOf(source)); });

    // The start page's links ask for deals by command addresses.
    productList_ = std::make_unique<ProductListBrowser>(
        findChild<QWidget*>(QStringLiteral("超文本浏览框商品列表")),
        [this](const std::string& address) { linkActions_->handleProductListCommand(address); });
}

void MainWindow::connectMenuCommands()
{
    // The card area's "设置开机启动 " does what the monitor list's item of
    // that name does, so that it is not an item that silently does nothing.
    const std::vector<std::function<void()>> cardAreaCommands = {
        [this] { setUpStartWithSystem(); },
        [this] { checkForUpdate(service::UpdateCheckMode::Menu); },
        [this] { sendFeedback(); },
        [this] { openHelpDocument(); },
    };
    const QList<QAction*> cardAreaItems = presenter_->cardAreaMenu()->actions();
    for (qsizetype i = 0; i < cardAreaItems.size() && i < qsizetype(cardAreaCommands.size()); ++i)
        connect(cardAreaItems[i], &QAction::triggered, this, cardAreaCommands[std::size_t(i)]);

    if (monitorListMenu_) {
        connect(monitorListMenu_->addAction(QStringLiteral("设置开机启动")), &QAction::triggered, this,
                [this] { setUpStartWithSystem(); });
        connect(monitorListMenu_->addAction(QStringLiteral("检查更新")), &QAction::triggered, this,
                [this] { checkForUpdate(service::UpdateCheckMode::Menu); });
        connect(monitorListMenu_->addAction(QStringLiteral("反馈建议")), &QAction::triggered, this,
                [this] { sendFeedback(); });
        connect(monitorListMenu_->addAction(QStringLiteral("帮助")), &QAction::triggered, this,
                [this] { openHelpDocument(); });
    }

    if (auto* questionMark = findChild<QLabel*>(QStringLiteral("标签问号1"))) {
        questionMark->installEventFilter(new display::ui::EventHook(
            [this](QObject*, QEvent* event) {
                if (event->type() == QEvent::MouseButtonRelease &&
                    static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                    openHelpDocument();
                return false;
            },
            questionMark));
    }
    // The auxiliary button, beyond the shown width, runs the relative-time
    // rule and keeps nothing of it.
    if (auto* button = findChild<QPushButton*>(QStringLiteral("按钮2")))
        connect(button, &QPushButton::clicked, this, [] { static_cast<void>(search::parseUpdateTime("11小时前")); });
}

void MainWindow::setUpStartWithSystem()
{
    const std::filesystem::path program =
        options_.autostartProgram.empty() ? app::runningProgram() : options_.autostartProgram;
    app::setUpStartWithSystem(*dispatcher_, program,
                              options_.autostartPlaces ? *options_.autostartPlaces
                                                       : app::AutostartPlaces::fromEnvironment());
}

void MainWindow::sendFeedback()
{
    service::sendFeedback(*dispatcher_, settings_, AppVersion,
                          options_.processorId ? *options_.processorId : app::processorIdText());
}

void MainWindow::openHelpDocument()
{
    app::openHelpDocument(*dispatcher_, settings_);
}

void MainWindow::loadControlStates()
{
    // What the user must hear about Settings.ini and Config.data is shown
    // in the status bar once it exists.
    startNotices_ = app::loadStartState(*controls_, app::ConfigStore(configPath_), storedExclusions(), settings_);
}

void MainWindow::setUpStatusBar()
{
    if (auto* bar = findChild<StatusBar*>(QStringLiteral("状态条1")))
        bar->addPane(StatusPaneWidth, startNotices_.empty() ? QStringLiteral("欢迎使用")
                                                            : fromUtf8(app::joinNotices(startNotices_)));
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
    if (controls_->text("编辑框识别id").empty())
        controls_->setText("编辑框识别id", app::makeMachineId());
}

void MainWindow::applySkin()
{
    Skin::apply(*this);
    setWindowIcon(Skin::icon());
}

void MainWindow::setMonitorListRowHeight()
{
    if (auto* list = findChild<ReportList*>(QStringLiteral("超级列表框2")))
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
    });
    monitorLoop_ = std::make_unique<monitor::MonitorLoop>(*controls_, *monitorCycle_, clock);
    if (auto* box = findChild<QCheckBox*>(fromUtf8(monitor::StartMonitoringBox))) {
        connect(box, &QCheckBox::toggled, this, [this](bool ticked) {
            if (ticked)
                monitorLoop_->start();
            else
                monitorLoop_->wake();
        });
    }
    // As if the user had ticked it.
    if (controls_->isChecked(monitor::StartMonitoringBox))
        monitorLoop_->start();
}

void MainWindow::checkForUpdateAtStart()
{
    // From the event loop, once the window is up: the start does not wait
    // for the service.
    QTimer::singleShot(0, this, [this] { checkForUpdate(service::UpdateCheckMode::StartUp); });
}

void MainWindow::checkForUpdate(service::UpdateCheckMode mode)
{
    updateCheck_->checkForUpdate(mode);
}

void MainWindow::connectMonitorEditor()
{
    if (auto* button = findChild<QPushButton*>(fromUtf8(monitor::AddButton)))
        connect(button, &QPushButton::clicked, this,
                [this] { monitor::addMonitorEntry(*controls_, *dispatcher_, settings_); });

    if (auto* wordsBox = findChild<QLineEdit*>(fromUtf8(monitor::MonitorWordsBox))) {
        wordsBox->installEventFilter(new display::ui::EventHook(
            [this](QObject*, QEvent* event) {
                if (event->type() == QEvent::FocusIn)
                    monitor::showMonitorWordsHint(*controls_);
                return false;
            },
            wordsBox));
    }

    auto* list = findChild<ReportList*>(fromUtf8(monitor::MonitorListName));
    if (!list)
        return;
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { monitor::loadEntryIntoEditor(*controls_); });
    list->installEventFilter(new display::ui::EventHook(
        [this](QObject*, QEvent* event) {
            if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Delete)
                return false;
            monitor::deleteMonitorEntry(*controls_);
            return true;
        },
        list));

    monitorListMenu_ = std::make_unique<QMenu>(this);
    monitorListMenu_->setObjectName(QStringLiteral("监控列表右键"));
    QAction* upload = monitorListMenu_->addAction(QStringLiteral("上传云端"));
    connect(upload, &QAction::triggered, this, [this, upload] {
        // The window answers while the upload waits for the service; the
        // item cannot start a second one meanwhile.
        upload->setEnabled(false);
        monitor::uploadMonitorList(*controls_, *dispatcher_, *service_);
        upload->setEnabled(true);
    });
    connect(monitorListMenu_->addAction(QStringLiteral("复制单条")), &QAction::triggered, this,
            [this] { monitor::copyMonitorEntry(*controls_, *dispatcher_); });
    connect(monitorListMenu_->addAction(QStringLiteral("复制全部")), &QAction::triggered, this,
            [this] { monitor::copyAllMonitorEntries(*controls_, *dispatcher_); });
    connect(monitorListMenu_->addAction(QStringLiteral("粘贴")), &QAction::triggered, this,
            [this] { monitor::pasteMonitorEntries(*controls_, *dispatcher_); });
    connect(monitorListMenu_->addAction(QStringLiteral("删除")), &QAction::triggered, this,
            [this] { monitor::deleteMonitorEntry(*controls_); });
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
        monitorListMenu_->popup(list->viewport()->mapToGlobal(at));
    });
}

void MainWindow::setUpWxPusherQrPicture()
{
    auto* picture = findChild<QLabel*>(fromUtf8(monitor::WxPusherQrPicture));
    if (!picture)
        return;
    QPixmap code;
    if (const std::string setting = settings_.wxPusherQrPicture(); !setting.empty()) {
        std::filesystem::path file(setting);
        // A relative path lies in the data directory, beside Config.data.
        if (file.is_relative())
            file = app::dataDirectory() / file;
        code.load(QFile::decodeName(file.c_str()));
    }
    if (code.isNull())
        code = drawnQrStandIn(picture->size());
    picture->setPixmap(code.scaled(picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture->setAlignment(Qt::AlignCenter);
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

void MainWindow::shutDown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    app::ConfigStore(configPath_).persistControls(*controls_, "写", storedExclusions());
    if (tray_)
        tray_->removeIcon();
    // At once: worker threads still running are not waited for.
    options_.exitProgram(0);
}

} // namespace tessaro::desktop
