#include "platform/Autostart.h"

#include "platform/AtomicFile.h"

#include <cstdlib>
#include <system_error>

namespace tessaro::platform {

namespace {

constexpr std::string_view Question = "需要设置开机启动本软件吗？";

// An argument of an Exec line in double quotes: inside them the Desktop
// Entry format asks a backslash before '"', '`', '$' and '\'. The value as a
// whole is then a string value, whose own escape doubles every backslash,
// and '%' starts a field code unless doubled.
std::string quotedExecArgument(std::string_view argument)
{
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        if (c == '\\')
            quoted += "\\\\\\";
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

bool hasControlCharacter(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    }
    return false;
}

bool writeEntry(const std::filesystem::path& folder, const std::string& name, const std::string& text)
{
    if (folder.empty())
        return false;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return writeFileAtomically(folder / name, text);
}

bool removeEntry(const std::filesystem::path& folder, const std::string& name)
{
    if (folder.empty())
        return false;
    std::error_code error;
    return std::filesystem::remove(folder / name, error);
}

} // namespace

AutostartPlaces AutostartPlaces::fromEnvironment()
{
    AutostartPlaces places;
    places.systemFolder = "/etc/xdg/autostart";
    // A relative XDG_CONFIG_HOME is invalid under the XDG base directory
    // rules and is ignored.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (configHome && std::filesystem::path(configHome).is_absolute())
        places.userFolder = std::filesystem::path(configHome) / "autostart";
    else if (home && *home)
        places.userFolder = std::filesystem::path(home) / ".config" / "autostart";
    return places;
}

std::filesystem::path runningProgram()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    // An upgrade that replaced the file while the program runs leaves the
    // link reading "PATH (deleted)"; the entry must name the new file.
    constexpr std::string_view Deleted = " (deleted)";
    const std::string text = program.string();
    if (text.ends_with(Deleted)) {
        const std::filesystem::path replaced = text.substr(0, text.size() - Deleted.size());
        if (std::filesystem::exists(replaced, error))
            return replaced;
    }
    return program;
}

std::string autostartEntryName(const std::filesystem::path& program)
{
    std::string name;
    for (const char c : program.filename().string()) {
        if (c != ' ')
            name += c;
    }
    return name + ".desktop";
}

std::string autostartEntryText(const std::filesystem::path& program)
{
    const std::string path = program.string();
    if (!program.is_absolute() || hasControlCharacter(path))
        return {};
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tessaro\n"
           "Comment=Waits in the tray and watches for new deals\n"
           "Exec=env TESSARO_AUTOSTART=1 "
         + quotedExecArgument(path)
         + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool installAutostartEntry(const std::filesystem::path& program, const AutostartPlaces& places)
{
    const std::string text = autostartEntryText(program);
    if (text.empty())
        return false;
    const std::string name = autostartEntryName(program);
    return writeEntry(places.userFolder, name, text) || writeEntry(places.systemFolder, name, text);
}

bool removeAutostartEntry(const std::filesystem::path& program, const AutostartPlaces& places)
{
    const std::string name = autostartEntryName(program);
    // Both are removed: an entry in either folder would start the program.
    const bool fromSystem = removeEntry(places.systemFolder, name);
    const bool fromUser = removeEntry(places.userFolder, name);
    return fromSystem || fromUser;
}

void setUpStartWithSystem(controls::UiDispatcher& ui, const std::filesystem::path& program,
                          const AutostartPlaces& places)
{
    switch (ui.messageBox(Question, "", controls::MessageBoxButtons::YesNoCancel)) {
    case controls::MessageBoxAnswer::Yes:
        ui.messageBox("", installAutostartEntry(program, places) ? "设置成功" : "设置失败",
                      controls::MessageBoxButtons::Ok);
        break;
    case controls::MessageBoxAnswer::No:
        ui.messageBox("", removeAutostartEntry(program, places) ? "已经取消开机启动" : "取消开机启动失败",
                      controls::MessageBoxButtons::Ok);
        break;
    default:
        break;
    }
}

} // namespace tessaro::platform
