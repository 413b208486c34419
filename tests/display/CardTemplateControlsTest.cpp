// The main window as both front ends hold it: its own controls with the card
// template inside the card area, from the two control tables.
#include "display/CardTemplateControls.h"

#include "controls/HeadlessControlState.h"
#include "controls/MainWindowControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace tessaro::display::card_template_controls_test {
namespace {

std::vector<std::string> namesOf(const std::vector<controls::DesignedControl>& controls)
{
    std::vector<std::string> names;
    for (const controls::DesignedControl& control : controls)
        names.push_back(control.name);
    return names;
}

TEST(CardTemplateControls, LieInTheCardAreaAfterItsOwnChildren)
{
    const std::vector<std::string> names = namesOf(mainWindowWithCardTemplate());
    EXPECT_EQ(names.size(), controls::mainWindowControls().size() + cardTemplateControls().size());
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());

    // The card area, its own children, the template in its order, then the
    // rest of the window as before.
    auto at = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    const std::ptrdiff_t area = at(std::string(controls::CardArea));
    EXPECT_EQ(names[area + 1], controls::UpdateNoticeCountBox);
    EXPECT_EQ(names[area + 2], controls::MonitorTimer);
    const std::vector<std::string> card = namesOf(cardTemplateControls());
    EXPECT_TRUE(std::equal(card.begin(), card.end(), names.begin() + area + 3));
    EXPECT_EQ(names[area + 3 + static_cast<std::ptrdiff_t>(card.size())], controls::CardScrollBar);
    EXPECT_EQ(card.front(), display::CardBody);
    EXPECT_EQ(card.back(), display::CardHeightLabel);

    // Every template control lies in the card area or in the card's body.
    for (const controls::DesignedControl& control : cardTemplateControls())
        EXPECT_TRUE(control.parent == controls::CardArea || control.parent == display::CardBody) << control.name;
}

TEST(CardTemplateControls, HeadlessStateHoldsTheCardInItsDesignedState)
{
    const controls::HeadlessControlState state(mainWindowWithCardTemplate());
    EXPECT_EQ(state.text(display::CardTitleLabel), "标题");
    EXPECT_EQ(state.text(display::CouponLinkLabel1), "满200元减28元");
    EXPECT_EQ(state.text(display::CopyTextLabel), "复制文案");
    EXPECT_EQ(state.text(controls::KeywordBox), "尿不湿");
    EXPECT_FALSE(state.isVisible(display::CardBody));
    EXPECT_TRUE(state.isVisible(display::CardTitleLabel));
    EXPECT_EQ(state.left(display::DirectLinkLabel), 733);
    EXPECT_EQ(state.kind(display::CardPicture), controls::ControlKind::PictureBox);
}

TEST(CardTemplateControls, LinkLabelsAndStoredStatesAreMarkedOnce)
{
    std::set<std::string> links;
    for (const controls::DesignedControl& control : mainWindowWithCardTemplate()) {
        if (control.linkLabel)
            links.insert(control.name);
    }
    EXPECT_EQ(links,
              (std::set<std::string>{controls::PushKeyHelpLabel, display::CardTitleLabel, display::CouponLinkLabel1,
                                     display::CouponLinkLabel2, display::CouponLinkLabel3, display::CouponLinkLabel4,
                                     display::DirectLinkLabel, display::CopyTextLabel}));
    // Config.data leaves out the result table of one run, nothing else.
    EXPECT_EQ(controls::storedExclusions(mainWindowWithCardTemplate()), "[超级列表框1]");
}

} // namespace
} // namespace tessaro::display::card_template_controls_test
