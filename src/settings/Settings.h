#pragma once

#include "settings/SiteAddress.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::settings {

/// The section of Settings.ini that holds every setting, the service's own included.
inline constexpr std::string_view SettingsSection = "Settings";

/// The addresses and knobs the program does not keep in its controls: hosts
/// of the deal sites and outside services, domain stems, the extra
/// certificate authority. Read from the [Settings] section of a UTF-8 INI
/// file, Settings.ini in the data directory or the file $TESSARO_SETTINGS
/// names. Every key has a built-in default; unknown keys and malformed lines
/// are ignored. Nothing here is ever logged: WxPusherAppToken and ServiceAccessKey are secrets.
class Settings {
public:
    /// Every setting at its built-in default.
    Settings();

    /// The file $TESSARO_SETTINGS names when set, otherwise Settings.ini in
    /// the data directory.
    static std::filesystem::path settingsFilePath();
    /// Settings from settingsFilePath().
    static Settings load();
    /// Settings from a file; a missing or unreadable file gives the defaults.
    static Settings loadFile(const std::filesystem::path& path);
    /// Settings from the text of an INI file.
    static Settings parse(std::string_view iniText);

    /// The name of every setting, in the order of the settings table.
    static std::vector<std::string_view> keys();

    /// The raw text of a setting (its default when the file does not set it);
    /// empty for a key that is no setting.
    std::string value(std::string_view key) const;

    /// A host setting resolved with the scheme its site or service uses: the
    /// set value when it is a bare host or scheme://host[:port], the default
    /// when the file leaves it unset or blank. A value that cannot be used
    /// (another scheme, a path, a bad port, user@host …) gives an empty
    /// address, never the default: its root() is no URL, so every request to
    /// it is refused before a connection is made, and a user who pointed a
    /// site at a server of their own is never sent to the public one.
    /// For a key that is no host setting, an empty address as well.
    SiteAddress address(std::string_view key) const;

    /// The host settings whose value cannot be used, in the order of the
    /// settings table; address() gives an empty address for each.
    std::vector<std::string> unusableHostSettings() const;

    // The Tessaro service.
    SiteAddress serviceHost() const { return address("ServiceHost"); }
    SiteAddress backupHost() const { return address("BackupHost"); }
    SiteAddress feedbackHost() const { return address("FeedbackHost"); }
    /// The access key sent to the service (a secret: never logged); empty
    /// for none.
    std::string serviceAccessKey() const { return value("ServiceAccessKey"); }
    /// The port of the backup server's upload address (default 668).
    int backupUploadPort() const;

    // Push services.
    SiteAddress xizhiBaseAddress() const { return address("XizhiBaseAddress"); }
    SiteAddress jishidaBaseAddress() const { return address("JishidaBaseAddress"); }
    SiteAddress wxPusherBaseAddress() const { return address("WxPusherBaseAddress"); }
    std::string wxPusherAppToken() const { return value("WxPusherAppToken"); }
    /// The path of a picture file with the subscription QR code of the
    /// WxPusher application; empty for none.
    std::string wxPusherQrPicture() const { return value("WxPusherQrPicture"); }

    // Deal sites and the suggestion service.
    SiteAddress shenmezhidemaiHost() const { return address("ShenmezhidemaiHost"); }
    SiteAddress baicaioHost() const { return address("BaicaioHost"); }
    SiteAddress meidebiHost() const { return address("MeidebiHost"); }
    SiteAddress manmanbuyHost() const { return address("ManmanbuyHost"); }
    SiteAddress zhizhizhiHost() const { return address("ZhizhizhiHost"); }
    SiteAddress juchaozhiHost() const { return address("JuchaozhiHost"); }
    SiteAddress suggestionHost() const { return address("SuggestionHost"); }

    // Link resolution.
    /// The domain stem of a deal site, by its Chinese name ("白菜哦"), from
    /// SiteDomainStems ("name=stem,name=stem"); empty when not listed.
    std::string siteDomainStem(std::string_view siteName) const;
    /// The shop domain stems of ShopDomainStems ("stem,stem"), in order.
    std::vector<std::string> shopDomainStems() const;
    SiteAddress taobaoItemPageBase() const { return address("TaobaoItemPageBase"); }
    std::string probeTestLink() const { return value("ProbeTestLink"); }
    /// How long the hidden browser waits for a shop address (ProbeTimeLimit,
    /// milliseconds, default 30000; a value that is no positive number gives
    /// the default).
    int probeTimeLimitMs() const;

    // Others.
    std::string helpDocumentAddress() const { return value("HelpDocumentAddress"); }
    /// An extra certificate authority file to trust; empty for none.
    std::string tlsCaFile() const { return value("TlsCaFile"); }
    /// The Ed25519 public key, in base64, that a downloaded update must carry
    /// a detached signature of; empty for none (no download is then started).
    std::string updatePublicKey() const { return value("UpdatePublicKey"); }

private:
    std::map<std::string, std::string, std::less<>> values_;
};

} // namespace tessaro::settings
