/*
 * Builds the alert popup's control table once and gives every caller the same vector, with entries
 * in stacking order and the hidden timer last.
 */
#include "notify/PopupControls.h"

namespace tessaro::notify {

namespace {

// Every field comes from the arguments; text defaults to empty, which the picture boxes and the
// timer keep.
controls::DesignedControl control(std::string_view name, controls::ControlKind kind, int left, int top, int width,
                                  int height, const char* text = "")
{
    controls::DesignedControl designed;
    designed.name = name;
    designed.kind = kind;
    designed.left = left;
    designed.top = top;
    designed.width = width;
    designed.height = height;
    designed.text = text;
    // The popup keeps nothing in Config.data.
    designed.stored = false;
    return designed;
}

std::vector<controls::DesignedControl> buildPopupControls()
{
    using K = controls::ControlKind;
    // Made before the list so its visible flag can be cleared first; its place and size are all
    // zero.
    controls::DesignedControl timer = control(PopupFadeTimer, K::Timer, 0, 0, 0, 0);
    timer.visible = false;
    return {
        control(PopupBackground, K::PictureBox, 0, 0, 248, 152),
        control(PopupIcon, K::PictureBox, 2, 2, 24, 24),
        control(PopupTitleLabel, K::Label, 28, 4, 189, 24, "您有n条新消息"),
        control(PopupCloseIcon, K::PictureBox, 216, 2, 24, 24),
        control(PopupMessageLabel, K::Label, 13, 32, 224, 64, "您有n条新消息"),
        timer,
    };
}

} // namespace

const std::vector<controls::DesignedControl>& popupControls()
{
    // Initialized on the first call only, and only once even when threads race there; later calls
    // return this same vector.
    static const std::vector<controls::DesignedControl> controls = buildPopupControls();
    return controls;
}

} // namespace tessaro::notify
