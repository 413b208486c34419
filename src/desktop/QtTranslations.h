#pragma once

class QCoreApplication;

namespace tessaro::desktop {

/// Installs Qt's own Chinese translations (standard buttons, the edit boxes'
/// menus) from Qt's translation folder, whatever the system's language: the
/// program speaks Chinese only. False when they are not installed; Qt's
/// English texts stay then.
bool installQtTranslations(QCoreApplication& application);

} // namespace tessaro::desktop
