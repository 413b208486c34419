#pragma once

#include "settings/ConfigStore.h"
#include "controls/ControlState.h"
#include "settings/Settings.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessaro::settings {

/// What a front end does with its files at start, shared by the window and
/// tessaro-cli: loads the stored control states and returns the notices the
/// user must be given once, each a line of program text.
///
/// - Config.data missing: the choices of a first start, no notice.
/// - Config.data from which no stored control can be read (empty, garbage,
///   no section), or that cannot be read at all: the choices of a first
///   start, and a notice. A file that was read is first moved aside under
///   another name (ConfigStore::moveAside), so the next save cannot replace
///   it; one that cannot be read is never replaced by a save either.
/// - Settings: a notice for each host setting that cannot be used (that site
///   or service is not contacted at all) and for a TlsCaFile that is no
///   readable PEM certificate file.
///
/// `loaded`, when given, receives what became of Config.data.
std::vector<std::string> loadStartState(controls::ControlState& controls, const ConfigStore& store,
                                        std::string_view exclusions, const Settings& settings,
                                        ConfigStore::LoadResult* loaded = nullptr);

/// Notices as one line, for a status bar: joined by "；".
std::string joinNotices(const std::vector<std::string>& notices);

/// The settings part of loadStartState's notices.
std::vector<std::string> settingsNotices(const Settings& settings);

} // namespace tessaro::settings
