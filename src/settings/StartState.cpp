/*
 * Gathers the start-up notices and sets the control states. loadStartState puts the settings
 * notices first and clears stale temporaries beside the config file. It then loads the file and,
 * by the load result, keeps the loaded states or applies the first-start defaults. Failed and
 * Unreadable results also add a config notice.
 */
#include "settings/StartState.h"

#include "platform/AtomicFile.h"
#include "settings/CertificateFile.h"
#include "settings/FirstStartDefaults.h"

namespace tessaro::settings {

namespace {

constexpr std::string_view FirstStartChoices = "已按首次启动勾选全部站点和平台";

std::string configNotice(const ConfigStore& store, ConfigStore::LoadResult result)
{
    // Called only for Failed or Unreadable. Every other result takes the Unreadable branch, which
    // renames the file through moveAside as a side effect and reports the new name, or that
    // renaming failed.
    const std::string name = store.filePath().filename().string();
    if (result == ConfigStore::LoadResult::Failed)
        return "无法读取 " + name + "（" + store.filePath().string() + "），" + std::string(FirstStartChoices)
             + "；该文件保持原样，退出时不会写入";
    std::string notice = name + " 中读不出任何已保存的设置，" + std::string(FirstStartChoices);
    if (const auto aside = store.moveAside())
        return notice + "；原文件已保留为 " + aside->filename().string();
    return notice + "；原文件无法改名，仍在原处";
}

} // namespace

std::string joinNotices(const std::vector<std::string>& notices)
{
    // Example: {"a", "b"} gives "a；b", and an empty list gives an empty line.
    std::string line;
    for (const std::string& notice : notices) {
        if (!line.empty())
            line += "；";
        line += notice;
    }
    return line;
}

std::vector<std::string> settingsNotices(const Settings& settings)
{
    std::vector<std::string> notices;
    for (const std::string& key : settings.unusableHostSettings())
        notices.push_back(
            "设置 " + key
            + " 不是可用的地址（应为主机名，或 http:// 或 https:// 加主机和端口），不会向它发出任何请求");
    if (const std::string caFile = settings.tlsCaFile(); !caFile.empty() && !holdsPemCertificate(caFile))
        notices.push_back("设置 TlsCaFile 指定的文件无法读取或不含 PEM 证书（" + caFile
                          + "），需要它的 HTTPS 站点将无法连接");
    return notices;
}

std::vector<std::string> loadStartState(controls::ControlState& controls, const ConfigStore& store,
                                        std::string_view exclusions, const Settings& settings,
                                        ConfigStore::LoadResult* loaded)
{
    std::vector<std::string> notices = settingsNotices(settings);
    // Done on every start before the file is read, whatever the load result turns out to be.
    platform::removeStaleTemporaries(store.filePath());
    const ConfigStore::LoadResult result = store.load(controls, exclusions);
    if (loaded)
        *loaded = result;
    switch (result) {
    case ConfigStore::LoadResult::Loaded:
        break;
    case ConfigStore::LoadResult::Missing:
        applyFirstStartDefaults(controls);
        break;
    case ConfigStore::LoadResult::Failed:
        // Marks the store so no later save replaces the file that could not be read. It then falls
        // through to the same defaults and notice as Unreadable.
        store.keepUnwritten();
        [[fallthrough]];
    case ConfigStore::LoadResult::Unreadable:
        applyFirstStartDefaults(controls);
        notices.push_back(configNotice(store, result));
        break;
    }
    return notices;
}

} // namespace tessaro::settings
