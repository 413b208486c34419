#pragma once

#include "controls/HeadlessControlState.h"
#include "settings/Settings.h"
#include "server/embed/EmbeddedServiceLauncher.h"

#include <memory>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace tessaro::cli {

/// The start every command makes once its arguments are read, as the window
/// makes it: Settings.ini is read and the HTTP client trusts its TlsCaFile;
/// with `Reads::SettingsAndControls` every control of the window (with the
/// card template) is loaded from Config.data as well. What the user must hear
/// about the files goes to `err` as "tessaro-cli COMMAND: NOTICE" lines.
class HeadlessStart {
public:
    enum class Reads {
        Settings,            ///< resolve and convert: Config.data is never read
        SettingsAndControls, ///< search, monitor, rules
    };

    HeadlessStart(std::string_view command, Reads reads, std::ostream& err);
    HeadlessStart(const HeadlessStart&) = delete;
    HeadlessStart& operator=(const HeadlessStart&) = delete;

    const settings::Settings& settings() const { return settings_; }

    /// For a command that talks to the service: with ServiceHost unset, the
    /// data directory's own service is started (or the running one found)
    /// and used until the command ends. A failure is told on `err`; the
    /// command then goes on with the configured addresses.
    void useService();

    /// The window's controls as Config.data holds them (the choices of a first
    /// start without one). Only with Reads::SettingsAndControls.
    controls::HeadlessControlState& controls();

    /// Whether Config.data was there but gave nothing (it could not be read,
    /// or no stored control could be read from it): the controls then hold
    /// the choices of a first start, not the user's rules.
    bool controlsUnread() const { return controlsUnread_; }

    /// The controls that Config.data leaves out (the result list), for
    /// writing it back as the window does.
    const std::string& exclusions() const { return exclusions_; }

private:
    settings::Settings settings_;
    std::string exclusions_;
    std::optional<controls::HeadlessControlState> controls_;
    bool controlsUnread_ = false;
    std::string command_;
    std::ostream& err_;
    std::unique_ptr<server::EmbeddedServiceLauncher> service_;
};

} // namespace tessaro::cli
