#pragma once

#include "settings/Settings.h"
#include "controls/UiDispatcher.h"

namespace tessaro::settings {

/// Opens HelpDocumentAddress in the user's web browser: items "帮助" and
/// "帮助 " of the popup menus and the label 标签问号1. An address that is
/// not http or https is not opened, and nothing is reported either way.
void openHelpDocument(controls::UiDispatcher& ui, const Settings& settings);

} // namespace tessaro::settings
