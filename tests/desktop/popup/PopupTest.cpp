// The alert popup: its controls from the popup's table, its place in the
// screen's free area, the fade-in, one popup at a time, its two click paths,
// the alert sound file, and the job as a worker hands it to the main window.
#include "desktop/TestClassTable.h"

#include "desktop/DesktopUiDispatcher.h"
#include "desktop/MainWindow.h"
#include "notify/AlertSound.h"
#include "notify/PopupControls.h"
#include "desktop/popup/AlertSoundPlayer.h"
#include "desktop/popup/PopupNotifier.h"
#include "desktop/popup/PopupWindow.h"

#include "support/FileBytes.h"
#include "support/TestEnvironment.h"
#include "support/desktop/StartedWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::test::popup_test {
namespace {

using desktop::popup::PopupNotifier;
using desktop::popup::PopupWindow;
namespace fs = std::filesystem;

QString fromUtf8(std::string_view text)
{
    // The view is not null-terminated, so the length is passed explicitly.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// What the notifier asked to play, and how often the main window was asked
// to come back.
struct Recorder {
    // Each path handed to playSound, in call order.
    std::vector<fs::path> played;
    // Counts calls to bringBackMainWindow.
    int broughtBack = 0;
};

std::unique_ptr<PopupNotifier> makeNotifier(Recorder& record, fs::path soundFile = {},
                                            QRect area = QRect(0, 0, 1920, 1040))
{
    // An empty path means a sound-file path inside a fresh temporary directory.
    if (soundFile.empty())
        soundFile = notify::alertSoundPath(test::makeTempDir("tessaro-popup"));
    // The callbacks capture record by reference, so record must outlive the notifier; playSound
    // only records the path, so no audio is played.
    return std::make_unique<PopupNotifier>(PopupNotifier::Options{
        .bringBackMainWindow = [&record] { ++record.broughtBack; },
        .availableGeometry = [area] { return area; },
        .soundFile = soundFile,
        .playSound = [&record](const fs::path& file) { record.played.push_back(file); },
    });
}

QLabel* child(QWidget* popup, std::string_view name)
{
    // Returns nullptr when no QLabel with that object name exists under the popup.
    return popup->findChild<QLabel*>(fromUtf8(name));
}

int shownPopups()
{
    int shown = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        shown += qobject_cast<PopupWindow*>(widget) && widget->isVisible() ? 1 : 0;
    return shown;
}

void runDeferredDeletes()
{
    // Deletes objects queued with deleteLater now, so QPointers to them become null without
    // running the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class PopupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void controlsComeFromTheTable();
    void sitsAboveThePanelOnAnyEdge_data();
    void sitsAboveThePanelOnAnyEdge();
    void fadesInOverTwentySixTicks();
    void oneAlertAtATime();
    void closeIconOnlyCloses();
    void clickOnTheMessageBringsTheWindowBack_data();
    void clickOnTheMessageBringsTheWindowBack();
    void windowManagerCloseLeavesNothingDangling();
    void soundFileIsWrittenBackAndTheUsersOwnPlaysUnchanged();
    void noSoundWithoutAFileButThePopupShows();
    void realSoundWithoutAnAudioDeviceNeitherFailsNorHangs();
    void workerAlertReachesTheHiddenMainWindow();
};

void PopupTest::controlsComeFromTheTable()
{
    PopupWindow popup;
    QCOMPARE(popup.size(), QSize(242, 107));
    int widgets = 0;
    for (const controls::DesignedControl& designed : notify::popupControls()) {
        // Timer entries are not widgets: each must exist by name and tick every 50 ms.
        if (designed.kind == controls::ControlKind::Timer) {
            auto* timer = popup.findChild<QTimer*>(fromUtf8(designed.name));
            QVERIFY2(timer, designed.name.c_str());
            QCOMPARE(timer->interval(), 50);
            continue;
        }
        QLabel* label = child(&popup, designed.name);
        QVERIFY2(label, designed.name.c_str());
        QCOMPARE(label->geometry(), QRect(designed.left, designed.top, designed.width, designed.height));
        // Label entries carry text; the other widget kinds are expected to carry a pixmap.
        if (designed.kind == controls::ControlKind::Label)
            QCOMPARE(label->text(), fromUtf8(designed.text));
        else
            QVERIFY2(!label->pixmap().isNull(), designed.name.c_str());
        ++widgets;
    }
    // Five designed entries are widgets; timers are not counted.
    QCOMPARE(widgets, 5);
    QCOMPARE(child(&popup, notify::PopupMessageLabel)->geometry(), QRect(13, 32, 224, 64));
    QCOMPARE(child(&popup, notify::PopupCloseIcon)->geometry(), QRect(216, 2, 24, 24));

    popup.setTexts(QStringLiteral("找到3条相关记录"), QStringLiteral("<b>不是标记</b>"));
    QCOMPARE(child(&popup, notify::PopupTitleLabel)->text(), QStringLiteral("找到3条相关记录"));
    // A deal title is shown as it is, never read as markup.
    QCOMPARE(child(&popup, notify::PopupMessageLabel)->textFormat(), Qt::PlainText);
}

void PopupTest::sitsAboveThePanelOnAnyEdge_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("topLeft");

    // 1920 × 1080 screens; the area is what the panel leaves free.
    QTest::newRow("panel at the bottom, 40 high") << QRect(0, 0, 1920, 1040) << QPoint(1668, 933);
    QTest::newRow("no panel") << QRect(0, 0, 1920, 1080) << QPoint(1668, 973);
    QTest::newRow("panel at the top") << QRect(0, 32, 1920, 1048) << QPoint(1668, 973);
    QTest::newRow("panel on the left") << QRect(64, 0, 1856, 1080) << QPoint(1668, 973);
    QTest::newRow("panel on the right") << QRect(0, 0, 1856, 1080) << QPoint(1604, 973);
    QTest::newRow("second screen right of the first") << QRect(1920, 0, 1280, 984) << QPoint(2948, 877);
}

void PopupTest::sitsAboveThePanelOnAnyEdge()
{
    QFETCH(QRect, area);
    QFETCH(QPoint, topLeft);

    // The place is the area's right edge less the 242-pixel popup width and 10 more, and its
    // bottom less the 107-pixel height: for the bottom panel, 1920 - 242 - 10 = 1668 and 1040 -
    // 107 = 933; for the second screen, 3200 - 252 = 2948 and 984 - 107 = 877.
    QCOMPARE(desktop::popup::popupPlace(area), topLeft);
    Recorder record;
    auto notifier = makeNotifier(record, {}, area);
    notifier->openAlertPopup("找到1条相关记录", "标题");
    QVERIFY(notifier->popup());
    QCOMPARE(notifier->popup()->pos(), topLeft);
    // The whole popup lies inside the free area, never under a panel.
    QVERIFY(area.contains(notifier->popup()->geometry()));
}

void PopupTest::fadesInOverTwentySixTicks()
{
    PopupWindow popup;
    popup.showFadingIn(QPoint(0, 0));
    // A popup shown fading in starts fully transparent.
    QCOMPARE(popup.windowOpacity(), 0.0);
    QVERIFY(popup.fading());
    for (int tick = 1; tick <= 25; ++tick) {
        popup.fadeTick();
        // Each tick adds 10 to the level: after 25 ticks it is 250 and the popup is still not
        // opaque.
        QCOMPARE(popup.fadeLevel(), 10 * tick);
        QVERIFY(popup.fading());
    }
    QVERIFY(popup.windowOpacity() < 1.0);
    popup.fadeTick(); // the 26th
    // The 26th tick takes the level to 260, makes the popup opaque and ends the fade.
    QCOMPARE(popup.windowOpacity(), 1.0);
    QVERIFY(!popup.fading());

    // The timer itself runs it: fully opaque after about 1.3 s, then stopped.
    PopupWindow timed;
    timed.showFadingIn(QPoint(0, 0));
    // The 5000 ms timeout only bounds the wait; it lies well above the expected fade time.
    QTRY_VERIFY_WITH_TIMEOUT(!timed.fading(), 5000);
    QCOMPARE(timed.fadeLevel(), 260);
    QCOMPARE(timed.windowOpacity(), 1.0);
}

void PopupTest::oneAlertAtATime()
{
    Recorder record;
    auto notifier = makeNotifier(record);
    // Before any alert, the notifier reports the popup as closed.
    QVERIFY(notifier->popupClosed());

    notifier->openAlertPopup("找到3条相关记录", "第一条");
    QPointer<PopupWindow> first = notifier->popup();
    QVERIFY(first);
    QVERIFY(!notifier->popupClosed());
    // Partly fades the first popup, so the check below shows that the second popup starts from
    // zero, not from the first one's level.
    for (int tick = 0; tick < 10; ++tick)
        first->fadeTick();

    notifier->openAlertPopup("找到1条相关记录", "第二条");
    // The first popup is removed with deleteLater; flushing deferred deletes makes that visible
    // through the QPointer.
    runDeferredDeletes();
    QVERIFY(!first);
    QVERIFY(!notifier->popupClosed());
    QCOMPARE(shownPopups(), 1);
    // The new popup fades in from transparent, with the new texts.
    QCOMPARE(notifier->popup()->windowOpacity(), 0.0);
    QCOMPARE(child(notifier->popup(), notify::PopupTitleLabel)->text(), QStringLiteral("找到1条相关记录"));
    QCOMPARE(child(notifier->popup(), notify::PopupMessageLabel)->text(), QStringLiteral("第二条"));
    // The sound played for each alert.
    QCOMPARE(record.played.size(), 2u);

    // It stays: no timer closes it.
    QTest::qWait(200);
    QVERIFY(notifier->popup() && notifier->popup()->isVisible());
}

void PopupTest::closeIconOnlyCloses()
{
    Recorder record;
    auto notifier = makeNotifier(record);
    notifier->openAlertPopup("找到1条相关记录", "标题");
    QPointer<PopupWindow> popup = notifier->popup();

    // A right press on the close icon is ignored.
    QTest::mousePress(child(popup, notify::PopupCloseIcon), Qt::RightButton);
    QVERIFY(!notifier->popupClosed());
    QTest::mousePress(child(popup, notify::PopupCloseIcon), Qt::LeftButton);
    QVERIFY(notifier->popupClosed());
    // The notifier drops its pointer at once; the widget itself goes only after deferred deletes
    // run.
    QVERIFY(!notifier->popup());
    runDeferredDeletes();
    QVERIFY(!popup);
    // Closing by the icon never brings the main window back.
    QCOMPARE(record.broughtBack, 0);
    QCOMPARE(shownPopups(), 0);
}

void PopupTest::clickOnTheMessageBringsTheWindowBack_data()
{
    QTest::addColumn<bool>("press");
    QTest::newRow("press") << true;
    // Both a left press and a left release on the message count as the click.
    QTest::newRow("release") << false;
}

void PopupTest::clickOnTheMessageBringsTheWindowBack()
{
    QFETCH(bool, press);

    Recorder record;
    auto notifier = makeNotifier(record);
    notifier->openAlertPopup("找到1条相关记录", "标题");
    QPointer<PopupWindow> popup = notifier->popup();
    QLabel* message = child(popup, notify::PopupMessageLabel);
    // A right click on the message does nothing.
    QTest::mouseClick(message, Qt::RightButton);
    QCOMPARE(record.broughtBack, 0);
    if (press)
        QTest::mousePress(message, Qt::LeftButton);
    else
        QTest::mouseRelease(message, Qt::LeftButton);
    // The window is brought back once, and the popup closes.
    QCOMPARE(record.broughtBack, 1);
    QVERIFY(notifier->popupClosed());
    runDeferredDeletes();
    QVERIFY(!popup);
}

void PopupTest::windowManagerCloseLeavesNothingDangling()
{
    Recorder record;
    auto notifier = makeNotifier(record);
    notifier->openAlertPopup("找到1条相关记录", "标题");
    // close() returns true when the window accepted the close; the notifier must then notice on
    // its own that its popup is gone.
    QVERIFY(notifier->popup()->close());
    runDeferredDeletes();
    QVERIFY(!notifier->popup());
    QVERIFY(notifier->popupClosed());
    // The next alert opens a popup as usual.
    notifier->openAlertPopup("找到2条相关记录", "标题");
    QVERIFY(!notifier->popupClosed());
    // Only the new popup is visible.
    QCOMPARE(shownPopups(), 1);
}

void PopupTest::soundFileIsWrittenBackAndTheUsersOwnPlaysUnchanged()
{
    const fs::path sound = notify::alertSoundPath(test::makeTempDir("tessaro-popup"));
    Recorder record;
    auto notifier = makeNotifier(record, sound);

    notifier->openAlertPopup("找到1条相关记录", "标题");
    // The first alert writes the built-in sound into the file.
    QCOMPARE(test::readBytes(sound), std::string(notify::builtInAlertSound()));
    fs::remove(sound);
    notifier->openAlertPopup("找到1条相关记录", "标题");
    // A file removed between alerts is written again.
    QCOMPARE(test::readBytes(sound), std::string(notify::builtInAlertSound()));

    const std::string own = "ID3\x04 the user's own chime";
    // Contents that differ from the built-in sound are left untouched on the next alert.
    test::writeBytes(sound, own);
    notifier->openAlertPopup("找到1条相关记录", "标题");
    QCOMPARE(test::readBytes(sound), own);
    // All three alerts play the same path, whether the file was rewritten or is the user's.
    QCOMPARE(record.played, (std::vector<fs::path>{sound, sound, sound}));
}

void PopupTest::noSoundWithoutAFileButThePopupShows()
{
    Recorder record;
    // The path lies under a directory that does not exist.
    auto notifier = makeNotifier(record, test::makeTempDir("tessaro-popup") / "missing" / "提示音.mp3");
    notifier->openAlertPopup("找到1条相关记录", "标题");
    // Without a sound file nothing is played, yet the popup is shown.
    QVERIFY(record.played.empty());
    QVERIFY(notifier->popup() && notifier->popup()->isVisible());
}

void PopupTest::realSoundWithoutAnAudioDeviceNeitherFailsNorHangs()
{
    // The test machine has no sound server: the media backend finds no
    // device, and the UI thread goes on all the same.
    const fs::path sound = notify::alertSoundPath(test::makeTempDir("tessaro-popup"));
    {
        // Every option except the sound file is left empty, so no test hook replaces playback.
        auto notifier = std::make_unique<PopupNotifier>(PopupNotifier::Options{
            .bringBackMainWindow = {},
            .availableGeometry = {},
            .soundFile = sound,
            .playSound = {},
        });
        QElapsedTimer timer;
        timer.start();
        notifier->openAlertPopup("找到1条相关记录", "标题");
        notifier->openAlertPopup("找到2条相关记录", "标题");
        // Two alerts in a row must return to the caller within one second, so a play request does
        // not block the UI thread.
        QVERIFY(timer.elapsed() < 1000);
        // Events run for 300 ms, so a delayed playback failure would surface before the popup is
        // checked.
        QTest::qWait(300);
        QVERIFY(notifier->popup());
    }
    // Stopped at once after a play request, too.
    desktop::popup::AlertSoundPlayer player;
    // The player is made after the notifier's scope ends and is destroyed right after the request,
    // at function end.
    player.playTwice(sound);
}

void PopupTest::workerAlertReachesTheHiddenMainWindow()
{
    // Each run starts from a fresh home directory named for this test.
    test::freshWindowHome("tessaro-popup-home");
    std::vector<fs::path> played;
    desktop::MainWindow::Options options;
    options.trayAvailable = true;
    options.autostart = false;
    // Records the played paths instead of playing sound.
    options.playAlertSound = [&played](const fs::path& file) { played.push_back(file); };
    const std::unique_ptr<desktop::MainWindow> started = test::startWindow(std::move(options));
    desktop::MainWindow& window = *started;
    QVERIFY(!window.popupOpen());
    // The alert must reach a hidden window.
    window.hide();

    // A monitoring pass hands the job over from its own thread.
    std::thread worker([&window] { window.dispatcher().openAlertPopup("找到3条相关记录", "最后一条的标题"); });
    // Joining only ensures the hand-over call returned; the popup itself opens later on the UI
    // thread, hence the retrying wait below.
    worker.join();
    QTRY_VERIFY(window.popupNotifier() && window.popupNotifier()->popup());
    QVERIFY(window.popupOpen());
    PopupWindow* popup = window.popupNotifier()->popup();
    QCOMPARE(child(popup, notify::PopupTitleLabel)->text(), QStringLiteral("找到3条相关记录"));
    QCOMPARE(child(popup, notify::PopupMessageLabel)->text(), QStringLiteral("最后一条的标题"));
    QCOMPARE(played.size(), 1u);
    // The sound file name the main window uses.
    QCOMPARE(played.front().filename().string(), std::string("提示音.mp3"));
    QVERIFY(fs::exists(played.front()));
    // Opening the popup leaves the main window hidden.
    QVERIFY(window.isHidden());

    QTest::mousePress(child(popup, notify::PopupMessageLabel), Qt::LeftButton);
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
    // Once brought back, the window is centred in its screen's free area.
    QCOMPARE(window.frameGeometry().center(), window.screen()->availableGeometry().center());
    // The click also closes the popup.
    QVERIFY(!window.popupOpen());
}

// Registers the class under the name Popup during static initialisation.
[[maybe_unused]] const bool registered = addTestClass("Popup", &widgetsTestMain<PopupTest>);

} // namespace
} // namespace tessaro::test::popup_test

#include "PopupTest.moc"
