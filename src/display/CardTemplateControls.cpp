/*
 * Builds the card template's designed controls and the main window's full control table with that
 * template put into the card area. Small builders fill DesignedControl records; both tables are
 * built once, on first call, into function-local statics and returned by reference, and the window
 * table is built from the template one.
 */
#include "display/CardTemplateControls.h"

#include "controls/MainWindowControls.h"

#include <algorithm>

namespace tessaro::display {

namespace {

controls::DesignedControl control(std::string_view name, controls::ControlKind kind, std::string_view parent, int left,
                                  int top, int width, int height, const char* text = "")
{
    controls::DesignedControl designed;
    designed.name = name;
    designed.kind = kind;
    designed.parent = parent;
    designed.left = left;
    designed.top = top;
    designed.width = width;
    designed.height = height;
    designed.text = text;
    return designed;
}

// Every label made here lies in the card area; the two controls that lie in the card's body are
// made with control() directly.
controls::DesignedControl label(std::string_view name, int left, int top, int width, int height, const char* text)
{
    return control(name, controls::ControlKind::Label, controls::CardArea, left, top, width, height, text);
}

controls::DesignedControl link(controls::DesignedControl designed)
{
    designed.linkLabel = true;
    return designed;
}

std::vector<controls::DesignedControl> buildCardTemplateControls()
{
    using K = controls::ControlKind;
    // The body is built first so it can be hidden before it goes into the list.
    controls::DesignedControl body = control(CardBody, K::PictureBox, controls::CardArea, 5, 0, 798, 143);
    body.visible = false;
    return {
        body,
        control(CardPicture, K::PictureBox, controls::CardArea, 10, 8, 120, 120),
        link(label(CardTitleLabel, 168, 8, 376, 25, "标题")),
        label(CardPlatformLabel, 649, 8, 143, 16, "平台"),
        label(CardNumberLabel, 136, 8, 28, 16, "序号"),
        label(CardPriceLabel, 136, 104, 158, 25, "商品价格"),
        link(label(CouponLinkLabel1, 570, 104, 80, 25, "满200元减28元")),
        link(label(DirectLinkLabel, 733, 104, 63, 25, "直达链接")),
        label(CardInfoLabel, 137, 32, 655, 62, "商品信息"),
        link(label(CouponLinkLabel2, 477, 104, 80, 25, "券链接2")),
        link(label(CouponLinkLabel3, 382, 104, 80, 25, "券链接3")),
        link(label(CouponLinkLabel4, 294, 104, 80, 25, "券链接4")),
        label(UpdateTimeLabel, 552, 8, 122, 16, "更新时间"),
        link(control(CopyTextLabel, K::Label, CardBody, 655, 103, 63, 25, "复制文案")),
        control(CardHeightLabel, K::Label, CardBody, 5, 1, 1, 159),
    };
}

// The window's table with `inside` put in right after the last of the
// parent's own children (or after the parent when it has none).
std::vector<controls::DesignedControl> withControlsInside(std::vector<controls::DesignedControl> window,
                                                          std::string_view parent,
                                                          const std::vector<controls::DesignedControl>& inside)
{
    // Only the first control named `parent` counts; with none, the window table comes back
    // unchanged.
    auto at = std::find_if(window.begin(), window.end(), [parent](const auto& c) { return c.name == parent; });
    if (at == window.end())
        return window;
    ++at;
    // Only the run of direct children right after the parent is skipped: with [A, area, x, y, B]
    // and x and y in the area, the template goes between y and B; a grandchild inside that run
    // ends it early.
    while (at != window.end() && at->parent == parent)
        ++at;
    window.insert(at, inside.begin(), inside.end());
    return window;
}

} // namespace

const std::vector<controls::DesignedControl>& cardTemplateControls()
{
    // C++ runs this initialisation once, even with concurrent first calls.
    static const std::vector<controls::DesignedControl> controls = buildCardTemplateControls();
    return controls;
}

const std::vector<controls::DesignedControl>& mainWindowWithCardTemplate()
{
    // Built from cardTemplateControls(), so the window table holds the template's entries in the
    // same order.
    static const std::vector<controls::DesignedControl> controls =
        withControlsInside(controls::mainWindowControls(), controls::CardArea, cardTemplateControls());
    return controls;
}

} // namespace tessaro::display
