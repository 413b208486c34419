#include "cli/HeadlessStart.h"

#include "app/ConfigStore.h"
#include "app/StartState.h"
#include "display/CardTemplateControls.h"
#include "util/http/HttpClient.h"

#include <cassert>

namespace tessaro::cli {

HeadlessStart::HeadlessStart(std::string_view command, Reads reads, std::ostream& err)
    : settings_(app::Settings::load())
    , exclusions_(app::storedExclusions(display::mainWindowWithCardTemplate()))
    , command_(command)
    , err_(err)
{
    // The extra certificate authority applies to every request the command makes.
    util::prepareHttpClient(settings_.tlsCaFile());

    std::vector<std::string> notices;
    if (reads == Reads::SettingsAndControls) {
        controls_.emplace(display::mainWindowWithCardTemplate());
        app::ConfigStore::LoadResult loaded = app::ConfigStore::LoadResult::Missing;
        notices = app::loadStartState(*controls_, app::ConfigStore(), exclusions_, settings_, &loaded);
        controlsUnread_ =
            loaded == app::ConfigStore::LoadResult::Unreadable || loaded == app::ConfigStore::LoadResult::Failed;
    } else {
        notices = app::settingsNotices(settings_);
    }
    for (const std::string& notice : notices)
        err << "tessaro-cli " << command << ": " << notice << '\n';
}

void HeadlessStart::useService()
{
    if (service_)
        return;
    std::string failure;
    service_ = server::EmbeddedServiceLauncher::startNow(settings_, failure);
    if (!failure.empty())
        err_ << "tessaro-cli " << command_ << ": " << failure << '\n';
}

app::HeadlessControlState& HeadlessStart::controls()
{
    assert(controls_);
    return *controls_;
}

} // namespace tessaro::cli
