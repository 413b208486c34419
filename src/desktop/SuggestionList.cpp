#include "desktop/SuggestionList.h"

#include "search/Suggestions.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>

namespace tessaro::desktop {

namespace {

// A click or Tab into the box asks for suggestions; the focus the box gets
// back when its window is activated again does not, since the list would
// then cover the first card although the user only came back.
bool putThereByTheUser(const QFocusEvent& event)
{
    switch (event.reason()) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        return true;
    default:
        return false;
    }
}

} // namespace

SuggestionList::SuggestionList(QLineEdit& keywordBox, QListWidget& list, Options options)
    : keywordBox_(keywordBox), list_(list), options_(std::move(options))
{
    // A click on a line must not take the focus from the box: that would
    // hide the list 100 ms later, before or after the pick.
    list_.setFocusPolicy(Qt::NoFocus);
    keywordBox_.installEventFilter(this);
    list_.viewport()->installEventFilter(this);
    connect(&keywordBox_, &QLineEdit::textChanged, this, [this] { fetchSuggestions(); });

    countdown_.setInterval(options_.countdownStep);
    connect(&countdown_, &QTimer::timeout, this, [this] { countDown(); });
}

SuggestionList::~SuggestionList()
{
    // Nothing posted from now on reaches this object; the reaper, destroyed
    // before the gate, joins the request threads.
    gate_.close();
    abandonRequest();
}

void SuggestionList::fetchSuggestions()
{
    // Whatever was asked for before no longer matches the box.
    ++latestRequest_;
    abandonRequest();

    const std::string keyword = keywordBox_.text().toStdString();
    if (keyword.empty())
        return;
    if (options_.uptime() - options_.startTime < StartUpGraceMs)
        return;

    request_ = std::jthread([this, keyword, request = latestRequest_, host = options_.host](std::stop_token stop) {
        std::vector<std::string> lines = search::fetchSuggestions(host, keyword, stop);
        if (stop.stop_requested())
            return;
        gate_.post([this, request, lines = std::move(lines)] { showSuggestions(request, lines); });
    });
}

void SuggestionList::dropPendingReply()
{
    ++latestRequest_;
    abandonRequest();
}

void SuggestionList::abandonRequest()
{
    if (!request_.joinable())
        return;
    request_.request_stop();
    reaper_.reap(std::move(request_));
}

void SuggestionList::showSuggestions(std::uint64_t request, const std::vector<std::string>& lines)
{
    if (request != latestRequest_)
        return;
    list_.clear();
    for (const std::string& line : lines)
        list_.addItem(QString::fromStdString(line));
    if (list_.count() == 0) {
        hideList();
        return;
    }
    // It lies over the card area.
    list_.raise();
    list_.show();
    startHideCountdown();
}

void SuggestionList::startHideCountdown()
{
    // A countdown under way is only lengthened.
    const bool running = suggestionHideCountdown_ >= 1;
    suggestionHideCountdown_ = HideCountdownSteps;
    if (!running)
        countdown_.start();
}

void SuggestionList::countDown()
{
    if (--suggestionHideCountdown_ > 0)
        return;
    suggestionHideCountdown_ = 0;
    countdown_.stop();
    hideList();
}

void SuggestionList::hideList()
{
    list_.hide();
}

bool SuggestionList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &keywordBox_) {
        if (event->type() == QEvent::FocusIn && putThereByTheUser(*static_cast<QFocusEvent*>(event)))
            fetchSuggestions();
        else if (event->type() == QEvent::FocusOut)
            QTimer::singleShot(options_.focusLossDelay, this, [this] { hideList(); });
    } else if (watched == list_.viewport() && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            if (const QListWidgetItem* picked = list_.currentItem(); picked && picked->isSelected())
                keywordBox_.setText(picked->text());
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tessaro::desktop

#include "moc_SuggestionList.cpp"
