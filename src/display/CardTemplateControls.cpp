#include "display/CardTemplateControls.h"

#include "app/MainWindowControls.h"

#include <algorithm>

namespace tessaro::display {

namespace {

app::DesignedControl control(std::string_view name, app::ControlKind kind, std::string_view parent, int left, int top,
                             int width, int height, const char* text = "")
{
    app::DesignedControl designed;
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

app::DesignedControl label(std::string_view name, int left, int top, int width, int height, const char* text)
{
    return control(name, app::ControlKind::Label, app::CardArea, left, top, width, height, text);
}

app::DesignedControl link(app::DesignedControl designed)
{
    designed.linkLabel = true;
    return designed;
}

std::vector<app::DesignedControl> buildCardTemplateControls()
{
    using K = app::ControlKind;
    app::DesignedControl body = control(CardBody, K::PictureBox, app::CardArea, 5, 0, 798, 143);
    body.visible = false;
    return {
        body,
        control(CardPicture, K::PictureBox, app::CardArea, 10, 8, 120, 120),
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
std::vector<app::DesignedControl> withControlsInside(std::vector<app::DesignedControl> window,
                                                     std::string_view parent,
                                                     const std::vector<app::DesignedControl>& inside)
{
    auto at = std::find_if(window.begin(), window.end(), [parent](const auto& c) { return c.name == parent; });
    if (at == window.end())
        return window;
    ++at;
    while (at != window.end() && at->parent == parent)
        ++at;
    window.insert(at, inside.begin(), inside.end());
    return window;
}

} // namespace

const std::vector<app::DesignedControl>& cardTemplateControls()
{
    static const std::vector<app::DesignedControl> controls = buildCardTemplateControls();
    return controls;
}

const std::vector<app::DesignedControl>& mainWindowWithCardTemplate()
{
    static const std::vector<app::DesignedControl> controls =
        withControlsInside(app::mainWindowControls(), app::CardArea, cardTemplateControls());
    return controls;
}

} // namespace tessaro::display
