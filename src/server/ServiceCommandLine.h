#pragma once

#include "server/KeysCommand.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tessaro::server {

/// What the command line of tessaro-service asks for.
struct ServiceCommandLine {
    enum class Command { Serve, Status, CheckConfig, Backup, Restore, Keys, Help, Version };
    Command command = Command::Serve;
    KeysRequest keys; ///< what `keys` is asked to do
    std::string listenHost = "127.0.0.1";
    int listenPort = 8780;
    std::filesystem::path dataDirectory; ///< empty: the program's data directory
    std::string database;                ///< empty: service.db in the data directory
    std::filesystem::path settingsFile;  ///< empty: Settings.ini beside the data
    std::filesystem::path backupFile;    ///< the file of "backup FILE" and "restore FILE"
};

/// A command line that cannot be followed, and why.
struct CommandLineError {
    std::string message;
};

/// Reads the arguments after the program's name: an optional command
/// ("status", "backup FILE", "restore FILE", "keys add NAME", "keys list",
/// "keys revoke NAME"), then "--listen HOST:PORT", "--data-dir DIR",
/// "--database URL", "--settings FILE" (each also as "--name=value"),
/// "--check-config", "--help", "--version".
std::variant<ServiceCommandLine, CommandLineError> parseServiceCommandLine(std::span<const std::string_view> args);

/// HOST:PORT with a port from 0 to 65535 (0: any free port); an IPv6 host in
/// brackets.
bool parseListenAddress(std::string_view text, std::string& host, int& port);

/// The usage text of --help.
std::string serviceUsage();

} // namespace tessaro::server
