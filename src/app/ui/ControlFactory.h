#pragma once

#include "app/ControlSpec.h"

class QObject;
class QWidget;

namespace tessaro::app::ui {

/// Makes the control of `designed` as a child of `parent`: the widget (or timer)
/// of its kind, named, placed, captioned, shown or hidden and enabled as
/// designed. Null for a control the window does not build (the card
/// template's).
QObject* createControl(const app::ControlSpec& designed, QWidget& parent);

} // namespace tessaro::app::ui
