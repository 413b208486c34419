#include "desktop/UiThreadGate.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>

namespace tessaro::desktop {

namespace {

// What a waiting caller waits for: the end of its queued call, whether the
// call ran or was dropped.
class Completion {
public:
    void finish()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
    }

    void wait()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return done_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
};

// Shared by the copies of one queued functor. It dies with the last copy,
// after the call has run or when the event loop drops it unrun, and then
// reports which of the two happened.
class Ticket {
public:
    explicit Ticket(std::function<void(bool ran)> onEnd) : onEnd_(std::move(onEnd)) {}
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    ~Ticket() { onEnd_(ran_); }

    void markRun() { ran_ = true; }

private:
    std::function<void(bool ran)> onEnd_;
    bool ran_ = false;
};

} // namespace

UiThreadGate::UiThreadGate() : context_(std::make_unique<QObject>())
{
}

UiThreadGate::~UiThreadGate()
{
    close();
}

bool UiThreadGate::onUiThread() const
{
    return QThread::currentThread() == context_->thread();
}

bool UiThreadGate::call(const std::function<void()>& work)
{
    if (onUiThread()) {
        work();
        return true;
    }
    auto completion = std::make_shared<Completion>();
    auto ran = std::make_shared<bool>(false);
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return false;
        auto ticket = std::make_shared<Ticket>([completion, ran](bool hasRun) {
            *ran = hasRun;
            completion->finish();
        });
        // `work` lives on this thread's stack until the wait below ends.
        QMetaObject::invokeMethod(
            context_.get(),
            [ticket, &work] {
                work();
                ticket->markRun();
            },
            Qt::QueuedConnection);
    }
    completion->wait();
    return *ran;
}

void UiThreadGate::post(std::function<void()> job, std::function<void()> dropped)
{
    {
        std::lock_guard lock(mutex_);
        if (!closed_) {
            auto ticket = std::make_shared<Ticket>([dropped = std::move(dropped)](bool hasRun) {
                if (!hasRun && dropped)
                    dropped();
            });
            QMetaObject::invokeMethod(
                context_.get(),
                [ticket, job = std::move(job)] {
                    job();
                    ticket->markRun();
                },
                Qt::QueuedConnection);
            return;
        }
    }
    if (dropped)
        dropped();
}

void UiThreadGate::close()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    // Dropping the queued calls destroys their functors, which releases
    // their callers and reports the dropped jobs.
    QCoreApplication::removePostedEvents(context_.get(), QEvent::MetaCall);
}

} // namespace tessaro::desktop
