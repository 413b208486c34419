#pragma once

#include "controls/DesignedControl.h"

class QObject;
class QWidget;

namespace tessaro::desktop {

/// Makes the control of `designed` inside `window` (in its designed parent,
/// which must exist already): the widget (or timer) of its kind, named,
/// placed, captioned, shown or hidden and enabled as designed. Null when the
/// parent is missing.
QObject* createControl(const controls::DesignedControl& designed, QWidget& window);

} // namespace tessaro::desktop
