#include "display/CardTemplateControls.h"

#include "app/MainWindowControls.h"

#include <algorithm>

namespace tessaro::display {

namespace {

constexpr std::string_view Body = "图片框子主体";

app::DesignedControl control(const char* name, app::ControlKind kind, std::string_view parent, int left, int top,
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

app::DesignedControl label(const char* name, int left, int top, int width, int height, const char* text)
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
    app::DesignedControl body = control(Body.data(), K::PictureBox, app::CardArea, 5, 0, 798, 143);
    body.visible = false;
    return {
        body,
        control("图片框商品主图", K::PictureBox, app::CardArea, 10, 8, 120, 120),
        link(label("标签商品标题", 168, 8, 376, 25, "标题")),
        label("标签平台", 649, 8, 143, 16, "平台"),
        label("标签序号", 136, 8, 28, 16, "序号"),
        label("标签商品价格", 136, 104, 158, 25, "商品价格"),
        link(label("标签商品链接1", 570, 104, 80, 25, "满200元减28元")),
        link(label("标签商品直达链接", 733, 104, 63, 25, "直达链接")),
        label("标签商品信息", 137, 32, 655, 62, "商品信息"),
        link(label("标签商品链接2", 477, 104, 80, 25, "券链接2")),
        link(label("标签商品链接3", 382, 104, 80, 25, "券链接3")),
        link(label("标签商品链接4", 294, 104, 80, 25, "券链接4")),
        label("标签更新时间", 552, 8, 122, 16, "更新时间"),
        link(control("标签复制文案", K::Label, Body, 655, 103, 63, 25, "复制文案")),
        control("标签高度", K::Label, Body, 5, 1, 1, 159),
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
