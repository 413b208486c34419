#include "util/script/CoreApplicationHost.h"

#include <QCoreApplication>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

namespace tessaro::util {

namespace {

// QCoreApplication keeps references to these for its whole life.
int hostArgc = 1;
char hostProgramName[] = "tessaro";
char* hostArgv[] = {hostProgramName, nullptr};

} // namespace

void ensureCoreApplication()
{
    static std::mutex creating;
    std::lock_guard lock(creating);
    if (QCoreApplication::instance()) {
        return;
    }
    // The object belongs to a thread that never ends, so it outlives every
    // evaluator whichever short-lived worker made the first one. It is never
    // destroyed: the process ends around it. The promise moves into the thread
    // so that nothing here is touched after the waiter goes on.
    std::promise<void> created;
    std::future<void> ready = created.get_future();
    std::thread([created = std::move(created)]() mutable {
        new QCoreApplication(hostArgc, hostArgv);
        created.set_value();
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(24));
        }
    }).detach();
    ready.wait();
}

} // namespace tessaro::util
