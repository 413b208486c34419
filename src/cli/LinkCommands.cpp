/*
 * Runs the resolve and convert commands. Each parses its arguments and answers help or bad usage
 * before starting anything. It then loads only the settings and follows the link with the
 * direct-link rules, using the command-line probe as the hidden browser. Convert also starts the
 * service and sends it both the given link and the resolved one. It prints the converted link and
 * the password.
 */
#include "cli/LinkCommands.h"

#include "cli/CliUsage.h"
#include "cli/CommandLineProbe.h"
#include "cli/ExitStatus.h"
#include "cli/HeadlessStart.h"
#include "cli/LinkCommandParser.h"
#include "links/DirectLinkResolver.h"
#include "client/LinkConversion.h"
#include "client/ServiceClient.h"
#include "util/text/TerminalText.h"

namespace tessaro::cli {

int runResolveCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    const ParsedLinkCommand parsed = parseLinkCommand(args, "resolve", false);
    // This status is returned before the start reads any settings or prepares the HTTP client.
    if (const auto status = answerWithoutRunning("resolve", parsed, resolveHelp, out, err))
        return *status;

    // The start comes before the resolver so that its settings notices and the HTTP client's CA
    // file are in place for every request.
    const HeadlessStart start("resolve", HeadlessStart::Reads::Settings, err);
    const settings::Settings& settings = start.settings();
    CommandLineProbe probe(settings, err, "resolve");
    const links::DirectLinkResolver resolver(settings, &probe);
    // Resolve always exits 0: whatever address the resolver returned is printed.
    out << util::terminalText(resolver.resolveDirectLink(parsed.options.link)) << '\n' << std::flush;
    return ExitDone;
}

int runConvertCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    const ParsedLinkCommand parsed = parseLinkCommand(args, "convert", true);
    if (const auto status = answerWithoutRunning("convert", parsed, convertHelp, out, err))
        return *status;

    HeadlessStart start("convert", HeadlessStart::Reads::Settings, err);
    start.useService();
    const settings::Settings& settings = start.settings();
    CommandLineProbe probe(settings, err, "convert");
    const links::DirectLinkResolver resolver(settings, &probe);
    // As a card's direct link: a 什么值得买 link always through its script.
    const std::string& link = parsed.options.link;
    const std::string resolved = resolver.holdsSiteStem(link, "什么值得买") ? resolver.resolveScriptLink(link)
                                                                            : resolver.resolveDirectLink(link);

    client::ServiceClient client(settings);
    const client::ConvertedLink converted =
        client::convertDealLink(client, link, resolved, parsed.options.platformText);
    // An empty converted link is only noted: the given link is printed instead and the status
    // stays 0.
    if (converted.link.empty())
        err << "tessaro-cli convert: the service gave no converted link; the link is printed as it is\n";
    // The password line is written even when it is empty, so the output always has two lines.
    out << util::terminalText(converted.link.empty() ? link : converted.link) << '\n'
        << util::terminalText(converted.password) << '\n'
        << std::flush;
    return ExitDone;
}

} // namespace tessaro::cli
