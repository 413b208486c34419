#pragma once

// A program run as a child process of the test: no shell, standard input
// from /dev/null (or a file the test names), SIGINT at its default and nothing blocked, and its standard
// output and error drained by a thread of the test into strings, so a child
// that writes a lot never blocks on a full pipe.

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace tessaro::test {

struct ChildResult {
    int exitCode = -1; // -1 when the child did not end normally
    std::string out;
    std::string err;
};

class ChildProcess {
public:
    // Starts `program` (a path) with `args`, the test's environment changed
    // by `env` (an empty value removes the variable). With `outputFile`,
    // standard output and error go to that file instead of the strings: a
    // server whose own children would hold the pipes open writes there.
    // With `inputFile`, standard input reads that file.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env = {}, const std::filesystem::path& outputFile = {},
                 const std::filesystem::path& inputFile = {});
    // Kills a child that is still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // The child's process id; its /proc entry holds its memory figures.
    pid_t pid() const { return pid_; }
    void sendSignal(int signal) const;
    // Whether the child has ended (it is then reaped); never waits.
    bool hasEnded();
    // Waits for the child to end; after `limit` it is killed and the result
    // says so by exitCode -1.
    ChildResult wait(std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Asks the child to end with SIGTERM and kills it when it has not ended
    // after `grace`.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(2));
    // What the child wrote to standard output and error so far (the output
    // file's contents when it writes to one).
    std::string output() const;

private:
    void drain(int outFd, int errFd);
    // Reaps the child if it has ended (waitpid with `options`); true once it has.
    bool reap(int options);

    std::filesystem::path outputFile_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::string out_;
    std::string err_;
};

// Runs the program to its end, standard input from `inputFile` when given.
ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env = {}, const std::filesystem::path& inputFile = {});

} // namespace tessaro::test
