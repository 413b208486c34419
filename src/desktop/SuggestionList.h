#pragma once

#include "settings/SiteAddress.h"
#include "desktop/UiThreadGate.h"
#include "search/ThreadReaper.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class QLineEdit;
class QListWidget;

namespace tessaro::desktop {

/// The suggestion list 列表框提示词 under the keyword box 编辑框搜索词: filled
/// with the suggestion service's completions of the keyword when the user
/// puts the focus into the box (a click or Tab, not the activation of the
/// window) and whenever its text changes, and hidden again 15 to 16 s after
/// the last refresh that showed it, 100 ms after the box loses the focus, or
/// by a refresh that found nothing. A left click on a line puts it into the
/// box, which asks again for the new text.
///
/// The request runs on a thread of its own, so typing never waits for the
/// network; a reply is shown only while it answers the latest request, and a
/// request the next keystroke makes useless is abandoned.
class SuggestionList final : public QObject {
    Q_OBJECT

public:
    struct Options {
        /// The suggestion service.
        settings::SiteAddress host;
        /// Milliseconds since the system started, and StartTime on that
        /// clock: nothing is asked for within the first 5 s of the start.
        std::function<std::int64_t()> uptime;
        std::int64_t startTime = 0;
        /// One step of the hide countdown, and the wait after the box loses
        /// the focus.
        std::chrono::milliseconds countdownStep{1000};
        std::chrono::milliseconds focusLossDelay{100};
    };

    /// How long after the start the box asks for nothing.
    static constexpr std::int64_t StartUpGraceMs = 5000;
    /// Countdown steps from a refresh that showed the list until it hides.
    static constexpr int HideCountdownSteps = 15;

    /// Made on the UI thread; watches both widgets, which outlive it.
    SuggestionList(QLineEdit& keywordBox, QListWidget& list, Options options);
    ~SuggestionList() override;

    /// Asks for the completions of the box's text, unless it is empty or the
    /// start-up grace has not passed; a request still under way is given up.
    void fetchSuggestions();

    /// Forgets a request still under way, so that its reply does not show
    /// the list again (a search has started and hidden it).
    void dropPendingReply();

    /// The countdown steps left before the list hides; 0 when none runs.
    int suggestionHideCountdown() const { return suggestionHideCountdown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSuggestions(std::uint64_t request, const std::vector<std::string>& lines);
    void startHideCountdown();
    void countDown();
    void hideList();
    void abandonRequest();

    QLineEdit& keywordBox_;
    QListWidget& list_;
    Options options_;
    QTimer countdown_;
    int suggestionHideCountdown_ = 0;
    // Numbers the requests; a reply shows only while it carries the latest.
    std::uint64_t latestRequest_ = 0;
    // Declared before the threads, so that it outlives their last post.
    UiThreadGate gate_;
    // Joins abandoned requests off the UI thread.
    search::ThreadReaper reaper_;
    std::jthread request_;
};

} // namespace tessaro::desktop
