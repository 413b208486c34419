#include "settings/HelpDocument.h"

#include "util/text/AsciiText.h"

namespace tessaro::settings {

void openHelpDocument(controls::UiDispatcher& ui, const Settings& settings)
{
    // The address is a setting: a file or another scheme would make the
    // browser open something other than a web page.
    const std::string address = settings.helpDocumentAddress();
    if (util::startsWithNoCase(address, "http://") || util::startsWithNoCase(address, "https://"))
        ui.openAddress(address);
}

} // namespace tessaro::settings
