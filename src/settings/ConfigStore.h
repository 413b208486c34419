#pragma once

#include "controls/ControlState.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace tessaro::settings {

/// Keeps the states of a window's controls in Config.data between runs: an
/// INI file in GB18030 with CR LF line ends, section "Set", one key per
/// control named as the control. What is stored depends on the kind word in
/// the control's name ("编辑框", "组合框", "选择框", "单选框", "超级列表框");
/// controls without one are not stored.
class ConfigStore {
public:
    /// Writes the file's new bytes in place of the old ones; false on failure.
    using FileWriter = std::function<bool(const std::filesystem::path&, std::string_view bytes)>;

    /// The section of a window whose tag is empty, as the main window's is.
    static constexpr std::string_view Section = "Set";

    /// `filePath` empty: Config.data in the data directory. `writer` empty:
    /// writeFileAtomically, so a failed save leaves the old file whole.
    explicit ConfigStore(std::filesystem::path filePath = {}, FileWriter writer = {});

    const std::filesystem::path& filePath() const { return filePath_; }
    /// False before the first save of a first start.
    bool fileExists() const;

    enum class LoadResult {
        Loaded,     ///< the states the file holds are in the controls
        Missing,    ///< there is no file; nothing changed
        Unreadable, ///< the file holds no state of any stored control
        Failed,     ///< the file could not be read; nothing changed
    };

    /// Loads the stored states into `state` as persistControls does, except
    /// that a file from which no stored control can be read (empty, garbage,
    /// without the section) changes nothing unless `evenWhenUnreadable`.
    /// A file another tool wrote as UTF-8 is read as UTF-8, and a byte-order
    /// mark and CR-only line ends are accepted.
    LoadResult load(controls::ControlState& state, std::string_view exclusions, bool evenWhenUnreadable = false) const;

    /// Renames the file to the first free name of "<file>.unreadable",
    /// "<file>.unreadable-2" … so that a later save cannot replace it; never
    /// replaces a file already there. The new path, or none when it could not
    /// be moved.
    std::optional<std::filesystem::path> moveAside() const;

    /// From now on, for the rest of this process, no save writes this file:
    /// a file that could not be read at start is never replaced, even when it
    /// can be read by the time the program saves (its stored rules would
    /// otherwise be overwritten by the first-start choices).
    void keepUnwritten() const;

    /// Loads the stored states into `state` when `mode` is "读" and saves them
    /// otherwise. `exclusions` lists names to skip, each in square brackets
    /// ("[超级列表框1]"). Loading a missing file changes nothing. The result is
    /// false when an existing file cannot be read, the file is kept unwritten,
    /// or the new file cannot be written (the old one then stays as it was);
    /// true otherwise.
    bool persistControls(controls::ControlState& state, std::string_view mode, std::string_view exclusions) const;

private:
    std::filesystem::path filePath_;
    FileWriter writer_;
};

/// ConfigStore(filePath).persistControls(state, mode, exclusions).
bool persistControls(controls::ControlState& state, std::string_view mode, std::string_view exclusions,
                     const std::filesystem::path& filePath = {});

} // namespace tessaro::settings
