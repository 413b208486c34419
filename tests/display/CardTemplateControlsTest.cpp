// The main window as both front ends hold it: its own controls with the card
// template inside the card area, from the two control tables.
#include "display/CardTemplateControls.h"

#include "app/HeadlessControlState.h"
#include "app/MainWindowControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace tessaro::display {
namespace {

std::vector<std::string> namesOf(const std::vector<app::DesignedControl>& controls)
{
    std::vector<std::string> names;
    for (const app::DesignedControl& control : controls)
        names.push_back(control.name);
    return names;
}

TEST(CardTemplateControls, LieInTheCardAreaAfterItsOwnChildren)
{
    const std::vector<std::string> names = namesOf(mainWindowWithCardTemplate());
    EXPECT_EQ(names.size(), app::mainWindowControls().size() + cardTemplateControls().size());
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());

    // The card area, its own children, the template in its order, then the
    // rest of the window as before.
    auto at = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    const std::ptrdiff_t area = at(std::string(app::CardArea));
    EXPECT_EQ(names[area + 1], "编辑框自动更新提示次数");
    EXPECT_EQ(names[area + 2], "时钟开始监控");
    const std::vector<std::string> card = namesOf(cardTemplateControls());
    EXPECT_TRUE(std::equal(card.begin(), card.end(), names.begin() + area + 3));
    EXPECT_EQ(names[area + 3 + static_cast<std::ptrdiff_t>(card.size())], "纵向滚动条1");
    EXPECT_EQ(card.front(), "图片框子主体");
    EXPECT_EQ(card.back(), "标签高度");

    // Every template control lies in the card area or in the card's body.
    for (const app::DesignedControl& control : cardTemplateControls())
        EXPECT_TRUE(control.parent == app::CardArea || control.parent == "图片框子主体") << control.name;
}

TEST(CardTemplateControls, HeadlessStateHoldsTheCardInItsDesignedState)
{
    const app::HeadlessControlState state(mainWindowWithCardTemplate());
    EXPECT_EQ(state.text("标签商品标题"), "标题");
    EXPECT_EQ(state.text("标签商品链接1"), "满200元减28元");
    EXPECT_EQ(state.text("标签复制文案"), "复制文案");
    EXPECT_EQ(state.text("编辑框搜索词"), "尿不湿");
    EXPECT_FALSE(state.isVisible("图片框子主体"));
    EXPECT_TRUE(state.isVisible("标签商品标题"));
    EXPECT_EQ(state.left("标签商品直达链接"), 733);
    EXPECT_EQ(state.kind("图片框商品主图"), app::ControlKind::PictureBox);
}

TEST(CardTemplateControls, LinkLabelsAndStoredStatesAreMarkedOnce)
{
    std::set<std::string> links;
    for (const app::DesignedControl& control : mainWindowWithCardTemplate()) {
        if (control.linkLabel)
            links.insert(control.name);
    }
    EXPECT_EQ(links, (std::set<std::string>{"标签问号1", "标签商品标题", "标签商品链接1", "标签商品链接2",
                                            "标签商品链接3", "标签商品链接4", "标签商品直达链接", "标签复制文案"}));
    // Config.data leaves out the result table of one run, nothing else.
    EXPECT_EQ(app::storedExclusions(mainWindowWithCardTemplate()), "[超级列表框1]");
}

} // namespace
} // namespace tessaro::display
