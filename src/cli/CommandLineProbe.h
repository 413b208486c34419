#pragma once

#include "settings/Settings.h"
#include "links/HiddenBrowser.h"
#include "links/ProbeProcess.h"

#include <ostream>
#include <string>
#include <string_view>

namespace tessaro::cli {

/// The hidden browser of the command line: the tessaro-probe program, with a
/// note on standard error when a link needs it and it is not installed.
class CommandLineProbe final : public links::HiddenBrowser {
public:
    /// `err` must outlive the probe; `command` names the command in notes.
    CommandLineProbe(const settings::Settings& settings, std::ostream& err, std::string_view command);

    std::string resolve(const std::string& link, std::stop_token stop) override;

private:
    links::ProbeProcess probe_;
    std::ostream& err_;
    std::string command_;
};

} // namespace tessaro::cli
