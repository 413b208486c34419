// The help document opens in the browser only as a web address.
#include "settings/HelpDocument.h"
#include "controls/HeadlessUiDispatcher.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tessaro;

TEST(HelpDocument, OpensOnlyWebAddresses)
{
    // Each case pairs a HelpDocumentAddress value with whether it must reach the browser. The
    // uppercase HTTP case passes, so the scheme is matched without regard to case, while file,
    // javascript and bare path values are refused.
    const struct {
        std::string setting;
        bool opened;
    } cases[] = {
        {"https://help.example.com/doc", true}, {"HTTP://help.example.com/", true}, {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},         {"/usr/bin/xterm", false},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        controls::HeadlessUiDispatcher ui(out, {});
        settings::openHelpDocument(ui,
                                   settings::Settings::parse("[Settings]\nHelpDocumentAddress=" + c.setting + "\n"));
        EXPECT_EQ(ui.openedAddresses(), c.opened ? std::vector<std::string>{c.setting} : std::vector<std::string>{})
            << c.setting;
        // A refused address is dropped silently, with no message box, and so is an opened one.
        EXPECT_TRUE(ui.messageBoxes().empty());
    }
}
