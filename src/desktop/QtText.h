#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace tessaro::desktop {

/// UTF-8 program text as a QString, unchanged.
QString fromUtf8(std::string_view text);

/// A QString as UTF-8 program text, unchanged.
std::string toUtf8(const QString& text);

/// A widget's text as the program keeps it: line breaks are CR LF.
std::string toProgramText(const QString& text);

/// Program text for a widget: CR LF becomes the widget's line break.
QString fromProgramText(std::string_view text);

} // namespace tessaro::desktop
