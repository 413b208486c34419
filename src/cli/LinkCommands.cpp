#include "cli/LinkCommands.h"

#include "app/Settings.h"
#include "app/StartState.h"
#include "cli/CliUsage.h"
#include "cli/CommandLineProbe.h"
#include "cli/LinkCommandParser.h"
#include "cli/SearchCommand.h"
#include "links/DirectLinkResolver.h"
#include "service/LinkConversion.h"
#include "service/ServiceClient.h"
#include "util/http/HttpClient.h"

#include <optional>

namespace tessaro::cli {

namespace {

// Settings for a command, with what is wrong in them said on standard error
// as at every start; the extra certificate authority applies to every request
// the command makes.
app::Settings loadSettings(std::ostream& err, std::string_view command)
{
    app::Settings settings = app::Settings::load();
    for (const std::string& notice : app::settingsNotices(settings))
        err << "tessaro-cli " << command << ": " << notice << '\n';
    util::prepareHttpClient(settings.tlsCaFile());
    return settings;
}

// Reads the arguments; the exit status when the command ends here.
std::optional<int> readArguments(const ParsedLinkCommand& parsed, std::string_view command,
                                 const std::string& help, std::ostream& out, std::ostream& err)
{
    if (!parsed.ok()) {
        err << "tessaro-cli " << command << ": " << parsed.error << '\n';
        return ExitUsage;
    }
    if (parsed.help) {
        out << help;
        return ExitDone;
    }
    return std::nullopt;
}

} // namespace

int runResolveCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    const ParsedLinkCommand parsed = parseLinkCommand(args, "resolve", false);
    if (const auto status = readArguments(parsed, "resolve", resolveHelp(), out, err))
        return *status;

    const app::Settings settings = loadSettings(err, "resolve");
    CommandLineProbe probe(settings, err, "resolve");
    const links::DirectLinkResolver resolver(settings, &probe);
    out << resolver.resolveDirectLink(parsed.link) << '\n' << std::flush;
    return ExitDone;
}

int runConvertCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    const ParsedLinkCommand parsed = parseLinkCommand(args, "convert", true);
    if (const auto status = readArguments(parsed, "convert", convertHelp(), out, err))
        return *status;

    const app::Settings settings = loadSettings(err, "convert");
    CommandLineProbe probe(settings, err, "convert");
    const links::DirectLinkResolver resolver(settings, &probe);
    // As a card's direct link: a 什么值得买 link always through its script.
    const std::string& link = parsed.link;
    const std::string resolved = resolver.holdsSiteStem(link, "什么值得买") ? resolver.resolveScriptLink(link)
                                                                             : resolver.resolveDirectLink(link);

    service::ServiceClient client(settings);
    const service::ConvertedLink converted = service::convertDealLink(client, link, resolved, parsed.platformText);
    if (converted.link.empty())
        err << "tessaro-cli convert: the service gave no converted link; the link is printed as it is\n";
    out << (converted.link.empty() ? link : converted.link) << '\n' << converted.password << '\n' << std::flush;
    return ExitDone;
}

} // namespace tessaro::cli
