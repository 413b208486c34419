/*
 * Provides environment helpers for the test process: locating shared test data, handing out
 * temporary directories that a static registry removes when the process exits normally, and
 * probing for a free loopback port.
 */
#include "support/TestEnvironment.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <system_error>
#include <vector>

#ifndef TESSARO_SHARED_TESTDATA
#define TESSARO_SHARED_TESTDATA ""
#endif

namespace tessaro::test {

std::filesystem::path sharedTestData()
{
    // A non-empty environment variable wins over the built-in path and is returned without
    // checking that it exists.
    if (const char* fromEnv = std::getenv("TESSARO_SHARED_TESTDATA"); fromEnv && *fromEnv)
        return fromEnv;
    std::filesystem::path built = TESSARO_SHARED_TESTDATA;
    std::error_code ec;
    // The compiled-in path counts only if it names an existing directory; an error from the check
    // counts as absent.
    if (!built.empty() && std::filesystem::is_directory(built, ec))
        return built;
    return {};
}

namespace {

// Removes the directories handed out when the test process ends normally.
class TempDirRegistry {
public:
    void add(const std::filesystem::path& dir)
    {
        std::lock_guard guard(lock_);
        dirs_.push_back(dir);
    }
    ~TempDirRegistry()
    {
        std::error_code ec;
        for (const auto& dir : dirs_)
            std::filesystem::remove_all(dir, ec);
    }

private:
    std::mutex lock_;
    std::vector<std::filesystem::path> dirs_;
};

TempDirRegistry& tempDirs()
{
    // The function-local static is created on first use and destroyed at normal exit, and its
    // destructor removes the directories.
    static TempDirRegistry registry;
    return registry;
}

} // namespace

std::filesystem::path makeTempDir(const std::string& prefix)
{
    TempDirRegistry& registry = tempDirs();
    std::random_device rd;
    std::error_code ec;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A random number is appended to the prefix. create_directory returns false when the name
        // already exists, so a clash tries another name, up to 100 times, before an empty path is
        // returned.
        auto dir = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(rd()));
        if (std::filesystem::create_directory(dir, ec)) {
            registry.add(dir);
            return dir;
        }
    }
    return {};
}

int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // Binding port 0 lets the system choose a port, and getsockname reads which one it chose. The
    // socket is closed before returning, so another process may take the port first.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

} // namespace tessaro::test
