#pragma once

#include <optional>
#include <string_view>

namespace tessaro::monitor {

/// A daily window of local time in which phone pushes are held, as the
/// setting QuietHours writes it: "HH:MM-HH:MM". The window may run over
/// midnight ("23:00-07:00"); its start belongs to it, its end does not.
struct QuietHours {
    int startMinute = 0; ///< minutes after midnight
    int endMinute = 0;

    /// The window of a QuietHours setting; none for an empty text, a text
    /// that is not two times "HH:MM" joined by "-", or a window whose start
    /// and end are the same moment (it would hold nothing, or everything).
    static std::optional<QuietHours> parse(std::string_view text);

    /// Whether a moment, as minutes after local midnight, lies in the window.
    bool contains(int minuteOfDay) const;
};

} // namespace tessaro::monitor
