#pragma once

// The built tessaro-cli run as a child process: no shell, its standard
// output and error drained by a thread of the test into strings, so a child
// that writes a lot never blocks on a full pipe.

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace tessaro::test {

struct CliResult {
    int exitCode = -1;  // -1 when the child did not end normally
    std::string out;
    std::string err;
};

class CliProcess {
public:
    // Starts `program` with `args`, the test's environment changed by `env`
    // (an empty value removes the variable) and standard input from /dev/null.
    CliProcess(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env);
    // Kills a child that is still running.
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    bool started() const { return pid_ > 0; }
    void sendSignal(int signal) const;
    // Waits for the child to end; after `limit` it is killed and the result
    // says so by exitCode -1.
    CliResult wait(std::chrono::seconds limit = std::chrono::seconds(60));

private:
    void drain(int outFd, int errFd);

    pid_t pid_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::string out_;
    std::string err_;
    bool waited_ = false;
};

// Runs the program to its end.
CliResult runCli(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env);

} // namespace tessaro::test
