#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tessaro::server {

/// The service's own settings, read from the [Settings] section of the same
/// Settings.ini as the program's (the program ignores these keys). Every
/// key has a default; a value that is no usable number keeps the default.
struct ServiceConfig {
    /// The address clients reach this service at, "scheme://host[:port]",
    /// named in the discovery reply (ServicePublicAddress). Empty: "http://"
    /// and the Host the request was sent to.
    std::string publicAddress;

    /// Link conversion by platform code ("1" 淘宝 and 天猫, "2" 京东, "3"
    /// others): a template whose "{url}" is replaced by the percent-encoded
    /// link (ConversionTemplateTaobao, …Jd, …Other); empty answers with the
    /// link itself. The shop password (ConversionPasswordTaobao, …Jd,
    /// …Other) is answered only when set, "{url}" replaced the same way.
    std::array<std::string, 3> conversionTemplates;
    std::array<std::string, 3> conversionPasswords;

    // Bounds of what one client may send.
    std::size_t maxBodyBytes = 1 << 20;  ///< MaxBodyBytes
    std::size_t maxFieldBytes = 8192;    ///< MaxFieldBytes: one query value, one machine id
    std::size_t maxRuleLineBytes = 4096; ///< MaxRuleLineBytes
    int maxRulesPerMachine = 200;        ///< MaxRulesPerMachine
    int requestsPerMinute = 600;         ///< RequestsPerMinute per client address; 0: no limit

    /// How long an idle kept-alive connection stays open (KeepAliveSeconds);
    /// 0 closes each connection after its reply.
    int keepAliveSeconds = 5;

    // Bounds of a connection, kept before any request reaches a thread that
    // answers it.
    int headerSeconds = 5;              ///< HeaderSeconds: request line and headers, in all
    int bodySeconds = 30;               ///< BodySeconds: the whole body
    int writeSeconds = 30;              ///< WriteSeconds: a reply that makes no progress
    std::size_t maxHeaderCount = 100;   ///< MaxHeaderCount: header lines of one request
    std::size_t maxHeaderBytes = 32768; ///< MaxHeaderBytes: header lines of one request together
    int maxConnectionsPerAddress = 32;  ///< MaxConnectionsPerAddress: open at once; 0: no cap

    /// Threads that answer requests (ServiceThreads). A connection holds
    /// one only while its complete request is being answered; health and
    /// metrics are answered by threads of their own.
    int threads = 64;

    /// The configuration in the file at `path`; a missing file gives the defaults.
    static ServiceConfig loadFile(const std::filesystem::path& path);
    /// The configuration in an INI text.
    static ServiceConfig parse(std::string_view iniText);

    /// The index into the conversion arrays of a platform code, or -1.
    static int platformIndex(std::string_view code);
};

} // namespace tessaro::server
