/*
 * Builds the start shared by headless commands. The constructor loads the settings and the stored
 * exclusions and prepares the HTTP client. With SettingsAndControls it also loads every control
 * from the config store. It then writes each collected notice to the error stream. useService
 * starts the embedded service once and keeps it for the object's life. controls() may only be
 * called after a SettingsAndControls load.
 */
#include "cli/HeadlessStart.h"

#include "settings/ConfigStore.h"
#include "settings/StartState.h"
#include "display/CardTemplateControls.h"
#include "monitor/BentPushTargets.h"
#include "util/http/HttpClient.h"

#include <cassert>

namespace tessaro::cli {

HeadlessStart::HeadlessStart(std::string_view command, Reads reads, std::ostream& err)
    : settings_(settings::Settings::load())
    , exclusions_(controls::storedExclusions(display::mainWindowWithCardTemplate()))
    , command_(command)
    , err_(err)
{
    // The extra certificate authority applies to every request the command makes.
    util::prepareHttpClient(settings_.tlsCaFile());

    std::vector<std::string> notices;
    if (reads == Reads::SettingsAndControls) {
        controls_.emplace(display::mainWindowWithCardTemplate());
        settings::ConfigStore::LoadResult loaded = settings::ConfigStore::LoadResult::Missing;
        notices = settings::loadStartState(*controls_, settings::ConfigStore(), exclusions_, settings_, &loaded);
        // Only Unreadable and Failed mark the controls as unread; Missing does not, because a
        // first start has no file yet.
        controlsUnread_ = loaded == settings::ConfigStore::LoadResult::Unreadable
                       || loaded == settings::ConfigStore::LoadResult::Failed;
        // Bent rules are unticked after loading, and their notices are added after those of the
        // load.
        for (std::string& notice : monitor::untickBentRules(*controls_))
            notices.push_back(std::move(notice));
    } else {
        notices = settings::settingsNotices(settings_);
    }
    for (const std::string& notice : notices)
        err << "tessaro-cli " << command << ": " << notice << '\n';
}

void HeadlessStart::useService()
{
    // Later calls keep the first launcher, so the service is started at most once per start.
    if (service_)
        return;
    std::string failure;
    service_ = server::EmbeddedServiceLauncher::startNow(settings_, failure);
    // A failure is only reported here; the command goes on either way.
    if (!failure.empty())
        err_ << "tessaro-cli " << command_ << ": " << failure << '\n';
}

controls::HeadlessControlState& HeadlessStart::controls()
{
    assert(controls_);
    return *controls_;
}

} // namespace tessaro::cli
