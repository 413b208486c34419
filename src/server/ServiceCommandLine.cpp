/*
 * Parses the service's arguments into a ServiceCommandLine or a CommandLineError message. A
 * leading word selects a subcommand (status, backup, restore, keys) and consumes its positional
 * arguments. The loop then reads options as "--name=value" or "--name value", a later option
 * overwriting an earlier one. --help and --version end parsing as soon as they are reached, while
 * --check-config is accepted only while the command is still Serve. serviceUsage holds the help
 * text, which the parser does not read, so both change separately.
 */
#include "server/ServiceCommandLine.h"

#include <charconv>
#include <optional>

namespace tessaro::server {

bool parseListenAddress(std::string_view text, std::string& host, int& port)
{
    // The last colon is used so that IPv6 colons stay in the host: "[::1]:8780" splits before
    // "8780". A colon at 0 means an empty host, as in ":8780".
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    std::string_view name = text.substr(0, colon);
    const std::string_view digits = text.substr(colon + 1);
    // IPv6 hosts need brackets: an unbracketed "::1:8780" keeps a colon in the name and is
    // rejected, and "[]" is too short.
    if (name.front() == '[') {
        if (name.size() < 3 || name.back() != ']')
            return false;
        name = name.substr(1, name.size() - 2);
    } else if (name.find(':') != std::string_view::npos) {
        return false;
    }
    int number = -1;
    // from_chars reads an optional minus sign, which the range check then rejects; the end check
    // rejects "80x". Port 0 is allowed.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || number < 0 || number > 65535)
        return false;
    // Host and port are written only on success, so a failed parse leaves the earlier values.
    host = std::string(name);
    port = number;
    return true;
}

std::variant<ServiceCommandLine, CommandLineError> parseServiceCommandLine(std::span<const std::string_view> args)
{
    ServiceCommandLine line;
    std::size_t i = 0;
    if (!args.empty() && args[0] == "status") {
        line.command = ServiceCommandLine::Command::Status;
        ++i;
    } else if (!args.empty() && (args[0] == "backup" || args[0] == "restore")) {
        line.command =
            args[0] == "backup" ? ServiceCommandLine::Command::Backup : ServiceCommandLine::Command::Restore;
        // An argument starting with "--" is taken as an option, not the file, so "backup
        // --data-dir x" fails instead of writing to a file named "--data-dir".
        if (args.size() < 2 || args[1].empty() || args[1].starts_with("--"))
            return CommandLineError{std::string(args[0]) + " needs a FILE"};
        line.backupFile = std::filesystem::path(args[1]);
        i = 2;
    } else if (!args.empty() && args[0] == "keys") {
        line.command = ServiceCommandLine::Command::Keys;
        // A missing action reads as empty and falls through to the error below.
        const std::string_view action = args.size() > 1 ? args[1] : std::string_view();
        if (action == "list") {
            line.keys.action = KeysRequest::Action::List;
            i = 2;
        } else if (action == "add" || action == "revoke") {
            line.keys.action = action == "add" ? KeysRequest::Action::Add : KeysRequest::Action::Revoke;
            // Unlike backup, an empty NAME passes here and is left to runKeysCommand's name check.
            if (args.size() < 3 || args[2].starts_with("--"))
                return CommandLineError{"keys " + std::string(action) + " needs the key's NAME"};
            line.keys.name = std::string(args[2]);
            i = 3;
        } else {
            return CommandLineError{"keys takes add NAME, list or revoke NAME"};
        }
    }
    for (; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            line.command = ServiceCommandLine::Command::Help;
            return line;
        }
        if (arg == "--version") {
            line.command = ServiceCommandLine::Command::Version;
            return line;
        }
        if (arg == "--check-config") {
            // A subcommand word has already changed the command, so "status --check-config" is
            // refused.
            if (line.command != ServiceCommandLine::Command::Serve)
                return CommandLineError{"--check-config is no option of a command"};
            line.command = ServiceCommandLine::Command::CheckConfig;
            continue;
        }
        std::string_view name = arg;
        std::optional<std::string_view> value;
        // Only arguments starting with "--" are split at "=", so "-x=1" stays whole and is
        // rejected as unknown.
        if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        // Every command accepts all four options; the per-command lists in serviceUsage are not
        // enforced here.
        if (name != "--listen" && name != "--data-dir" && name != "--database" && name != "--settings")
            return CommandLineError{"unknown argument '" + std::string(arg) + "'"};
        if (!value) {
            if (i + 1 >= args.size())
                return CommandLineError{std::string(name) + " needs a value"};
            // The next argument is the value whatever it looks like: "--listen --help" tries to
            // read "--help" as an address.
            value = args[++i];
        }
        if (name == "--listen") {
            // An empty --listen value gets here and fails in parseListenAddress, so its message
            // differs from the other options'.
            if (!parseListenAddress(*value, line.listenHost, line.listenPort))
                return CommandLineError{"--listen takes HOST:PORT, not '" + std::string(*value) + "'"};
        } else if (value->empty()) {
            // Empty values such as "--data-dir=" are refused for the path and URL options.
            return CommandLineError{std::string(name) + " needs a value"};
        } else if (name == "--data-dir") {
            line.dataDirectory = std::filesystem::path(*value);
        } else if (name == "--database") {
            line.database = std::string(*value);
        } else {
            line.settingsFile = std::filesystem::path(*value);
        }
    }
    return line;
}

std::string serviceUsage()
{
    return "Usage: tessaro-service [--listen HOST:PORT] [--data-dir DIR] [--database URL] [--settings FILE]\n"
           "       tessaro-service --check-config [--data-dir DIR] [--settings FILE]\n"
           "       tessaro-service status [--data-dir DIR] [--database URL]\n"
           "       tessaro-service backup FILE [--data-dir DIR] [--database PATH]\n"
           "       tessaro-service restore FILE [--data-dir DIR] [--database PATH]\n"
           "       tessaro-service keys add NAME | keys list | keys revoke NAME\n"
           "                      [--data-dir DIR] [--database URL]\n"
           "       tessaro-service --help | --version\n"
           "\n"
           "The companion service of Tessaro: address discovery, the deal feed, link\n"
           "conversion, rule upload, the update check and feedback, with /healthz,\n"
           "/readyz and /metrics for operators. It fills its deal feed by searching the\n"
           "six deal sites for the words of every uploaded rule and the FeedKeywords\n"
           "setting (separated by | or ,), each site at most once per SiteSpacing seconds\n"
           "(default 5), each word again every KeywordInterval minutes (default 5).\n"
           "\n"
           "  status             print counts and site health as JSON, then exit; a\n"
           "                     store that does not exist is an error, never made\n"
           "  backup FILE        copy the SQLite store to FILE, also while the service runs\n"
           "  restore FILE       replace the SQLite store by the copy in FILE; refused\n"
           "                     while a service uses the data directory\n"
           "  --check-config     check the settings file: each unusable value and unknown\n"
           "                     key is named; exit 1 when there is any, 0 when all is well\n"
           "  keys add NAME      make an access key; it is printed once, alone on the last line\n"
           "  keys list          each key's name, when it was made and revoked, its machine ids\n"
           "  keys revoke NAME   revoke a key; the machine ids it holds stay closed to others\n"
           "  --listen HOST:PORT address to serve on (default 127.0.0.1:8780; port 0: any free port)\n"
           "  --data-dir DIR     data directory (default: the program's)\n"
           "  --database URL     a postgresql:// URL, or the path of a SQLite file\n"
           "                     (default: service.db in the data directory)\n"
           "  --settings FILE    settings file (default: Settings.ini in the data directory)\n"
           "\n"
           "Uploading rules and sending feedback need an access key (Authorization: Bearer\n"
           "KEY; the program sends its ServiceAccessKey setting). A machine id's rules belong\n"
           "to the key that first uploaded them. ReadingNeedsKey=1 puts reading behind a key too.\n"
           "\n"
           "Logs one line per event to standard error. SIGHUP reads the settings file\n"
           "again (a file with a problem is not applied; the log says why). SIGTERM or\n"
           "SIGINT finish the requests in flight, stop scraping at a page boundary and\n"
           "end the service with status 0.\n";
}

} // namespace tessaro::server
