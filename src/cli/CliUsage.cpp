/*
 * Builds the usage and help texts the command-line program prints: one page for the program, one
 * per command, and one per rules subcommand, chosen by RulesAction. Each function returns a fresh
 * std::string made from string literals, from three text blocks shared within this file, and, for
 * search and rules add, from site and platform names produced at call time by ChoiceNames. Nothing
 * is cached and no state is shared, so the functions can be called in any order. The pages state
 * options, files, environment variables and exit statuses, so they must be edited together with
 * the commands they describe.
 */
#include "cli/CliUsage.h"

#include "cli/ChoiceNames.h"

namespace tessaro::cli {

// Lists the six commands by the words typed after tessaro-cli. Each command's own page is reached
// as 'tessaro-cli COMMAND --help'.
std::string programUsage()
{
    // The compiler joins adjacent literals into one constant, so this return builds the string
    // from a single const char*. Continuation lines are indented to sit under the description
    // column.
    return "Usage: tessaro-cli COMMAND [OPTIONS]\n"
           "\n"
           "Tessaro without a window.\n"
           "\n"
           "Commands:\n"
           "  search    search the deal sites for a keyword and print the results as JSON\n"
           "  monitor   watch the Tessaro deal feed with the saved monitor rules: cards on\n"
           "            standard error, desktop alerts on standard output, pushes sent\n"
           "  rules     list, add, delete, copy, paste, upload and try the monitor rules\n"
           "  resolve   follow a deal link to the shop page it leads to and print that address\n"
           "  convert   pass a deal link through the Tessaro link-conversion service and print\n"
           "            the converted link and the shop password\n"
           "  history   print the prices the service has seen for the item of a deal link\n"
           "\n"
           "Run 'tessaro-cli COMMAND --help' for the options of a command, and\n"
           "'tessaro-cli --version' for the version.\n";
}

// Help for search: its options, the accepted names, the JSON shape printed on standard output and
// the exit statuses 0, 2 and 130.
std::string searchHelp()
{
    // The joined literal is followed by a std::string from acceptedSiteNames, so the std::string
    // operator+ applies. Both name lists are computed on every call from search::siteTable and
    // search::shopPlatformTable, so they follow those tables. The --NAME=VALUE form and the "--"
    // terminator described here are the ones readArguments handles for every command.
    return "Usage: tessaro-cli search [--site NAME]... [--platform NAME]... [--price MIN-MAX] KEYWORD\n"
           "\n"
           "Searches the deal sites for KEYWORD the way the window's search button does and\n"
           "prints what it found as one JSON document on standard output.\n"
           "\n"
           "The search starts from the window's saved choices (Config.data in the data\n"
           "directory, or on a first start every site and every platform ticked); the\n"
           "options change them for this search only. Config.data is never written.\n"
           "\n"
           "Options:\n"
           "  --site NAME        search this site; repeat for more. When given, exactly the\n"
           "                     named sites are ticked.\n"
           "  --platform NAME    keep deals of this shop platform; repeat for more. When given,\n"
           "                     exactly the named platforms are ticked.\n"
           "  --price MIN-MAX    keep deals priced from MIN to MAX (bounds included); either\n"
           "                     side may be empty: 10-99.5, 10-, -99\n"
           "  --help             show this help\n"
           "  --                 end of options (for a keyword that starts with '-')\n"
           "Each option also takes the form --site=NAME. Names are Chinese or ASCII, in any case:\n"
           "  sites:     "
         + acceptedSiteNames()
         + "\n"
           "  platforms: "
         + acceptedPlatformNames()
         + "\n"
           "\n"
           "Progress goes to standard error: each status text as it changes and one line per\n"
           "deal card. At the end standard output receives\n"
           "  {\"status\": \"搜索完毕，共找到N条信息\", \"rows\": [...]}\n"
           "with one object per result row, newest first: rowNumber, title, description,\n"
           "priceText, updateTime (seconds), platformText, dealLink, directLink, couponUrl (4),\n"
           "couponText (4), pictureUrl, pictureBytes (size of the card's picture) and\n"
           "cardDescription (the description the card shows).\n"
           "\n"
           "Data directory: $TESSARO_HOME, else $XDG_DATA_HOME/tessaro (~/.local/share/tessaro).\n"
           "Site hosts and TlsCaFile come from Settings.ini there (or the file\n"
           "$TESSARO_SETTINGS names).\n"
           "\n"
           "Exit status:\n"
           "  0    the search completed (also when it found nothing)\n"
           "  2    bad usage: an unknown option, site or platform, no site ticked, an empty\n"
           "       keyword (\"请先输入想要搜索的关键词\")\n"
           "  130  interrupted by Ctrl+C: the search is stopped and what it found is printed\n"
           "\n"
           "Example:\n"
           "  tessaro-cli search --site 白菜哦 --site Meidebi --platform 京东 --price 50-200 尿不湿\n";
}

namespace {

// Shared by resolveHelp and convertHelp, where it follows the options. It ends with a line end, so
// each caller's next text starts on a fresh line. The data-directory sentence also appears word
// for word in searchHelp and monitorHelp, so a change to that lookup order has to be made in all
// four places.
const char* const LinkSettingsHelp =
    "Data directory: $TESSARO_HOME, else $XDG_DATA_HOME/tessaro (~/.local/share/tessaro).\n"
    "Settings.ini there (or the file $TESSARO_SETTINGS names) gives SiteDomainStems,\n"
    "ShopDomainStems, TaobaoItemPageBase, ProbeTimeLimit and TlsCaFile. Config.data is\n"
    "never read or written.\n"
    "\n"
    "Links of sites without a rule of their own are loaded by the hidden browser, the\n"
    "tessaro-probe program: $TESSARO_PROBE when set, else tessaro-probe beside\n"
    "tessaro-cli or in ../libexec/tessaro/ from it. It may take up to ProbeTimeLimit\n"
    "(30 s) and then gives the last address it saw; without it such a link is left as\n"
    "it is.\n";

} // namespace

namespace {

// Shared by rulesOverview, rulesAddHelp and the common tail of rulesHelp, so every rules page
// states the same file and answer rules. It is always followed by a blank line and then
// RulesExitHelp.
const char* const RulesFilesHelp =
    "The rules are the monitor list of the window: they are read from Config.data in\n"
    "the data directory ($TESSARO_HOME, else $XDG_DATA_HOME/tessaro), and every\n"
    "subcommand but list and copy writes it back atomically. Message boxes of the\n"
    "window are printed on standard error as 'TITLE: TEXT'; a question takes its\n"
    "answer from --yes or --no (No when neither is given). Push services and the Tessaro service come from Settings.ini there\n"
    "(or the file $TESSARO_SETTINGS names).\n";

// Exit statuses common to all rules subcommands. It ends the overview page and every page built by
// the rulesHelp tail, while rulesAddHelp appends its example after it.
const char* const RulesExitHelp =
    "Exit status:\n"
    "  0    done\n"
    "  1    not done: the add was refused, the upload failed or was declined, the\n"
    "       service gave no past deals to try, or Config.data could not be written\n"
    "  2    bad usage: an unknown subcommand or option, a number that names no rule\n";

// Page for 'rules' without a subcommand (RulesAction::None). Its list names the seven subcommands
// that rulesHelp answers besides None.
std::string rulesOverview()
{
    // Wrapped in std::string because RulesFilesHelp is a const char*: adding a literal to a const
    // char* would be an addition of two pointers, which does not compile.
    return std::string("Usage: tessaro-cli rules SUBCOMMAND [OPTIONS]\n"
                       "\n"
                       "The monitor rules, as the monitor list of the window keeps them.\n"
                       "\n"
                       "Subcommands:\n"
                       "  list                 print the rules as JSON\n"
                       "  add --words TEXT …   add a rule, or update the one with the same words and push\n"
                       "                       target, as the button 加入监控 does\n"
                       "  delete N             delete rule N\n"
                       "  copy [N]             print rule N, or every rule, as shared text\n"
                       "  paste                add or update the rules of shared text on standard input\n"
                       "  upload [--yes|--no]  upload the ticked phone rules to the Tessaro service\n"
                       "  try N [--days D]     try rule N on the deals of the last D days (default 7)\n"
                       "\n"
                       "Run 'tessaro-cli rules SUBCOMMAND --help' for the details of one.\n"
                       "\n")
         + RulesFilesHelp + "\n" + RulesExitHelp;
}

// Returned whole by the Add case of rulesHelp, so unlike the other subcommands it does not receive
// the shared --help-only options tail. Its own options list includes --help.
std::string rulesAddHelp()
{
    // The chain starts with a literal followed by the std::string from acceptedSiteNames, so every
    // later '+' is a std::string operation and the const char* blocks can be appended directly.
    // The accepted names here are the same ones searchHelp lists.
    return "Usage: tessaro-cli rules add --words TEXT [--filter TEXT] [--price MIN-MAX]\n"
           "                             [--site NAME]... [--platform NAME]... [--push TARGET]\n"
           "\n"
           "Fills the rule editor and presses 加入监控: a rule with the same words and push\n"
           "target is updated in place, otherwise a new ticked rule is appended. Nothing is\n"
           "printed when it succeeds; a refusal is printed as the window's message.\n"
           "\n"
           "Options:\n"
           "  --words TEXT       monitor words, separated by blanks (every one must occur in\n"
           "                     a deal title); may be empty\n"
           "  --filter TEXT      filter words, separated by blanks (none may occur)\n"
           "  --price MIN-MAX    take over a price range (ticks 筛选价格); either side may be\n"
           "                     empty. Left out: the price boxes are emptied and unticked,\n"
           "                     so a new rule has no prices and an update keeps its own\n"
           "  --site NAME        a deal site to watch; repeat for more. When given, exactly\n"
           "                     the named sites are ticked, otherwise Config.data's stay.\n"
           "  --platform NAME    a shop platform to watch; repeat for more; likewise\n"
           "  --push TARGET      a 息知 push address, a 即时达 key, a WxPusher UID_… or a\n"
           "                     stored target; a new one is tested with a real message.\n"
           "                     Left out: the desktop alert (电脑端提醒)\n"
           "  --help             show this help\n"
           "Each option also takes the form --words=TEXT. Names are Chinese or ASCII:\n"
           "  sites:     "
         + acceptedSiteNames()
         + "\n"
           "  platforms: "
         + acceptedPlatformNames() + "\n\n" + RulesFilesHelp + "\n" + RulesExitHelp
         + "\n"
           "Example:\n"
           "  tessaro-cli rules add --words '奶粉 3段' --price 50-200 --site 白菜哦 --push KEY\n";
}

} // namespace

// None and Add return complete pages at once. Every other case only sets the usage paragraph and
// breaks out to the common tail, which adds a --help-only option list, the file rules and the exit
// statuses. A value outside the listed enumerators reaches the tail with usage empty, so that page
// begins with the options.
std::string rulesHelp(RulesAction action)
{
    // Stays empty for the two early-return cases; each other case assigns it exactly once.
    std::string usage;
    switch (action) {
    case RulesAction::None:
        return rulesOverview();
    case RulesAction::Add:
        return rulesAddHelp();
    case RulesAction::List:
        // Describes the JSON of 'rules list': one row per rule with a ticked flag and eight cell
        // texts, in the column order given here.
        usage = "Usage: tessaro-cli rules list\n"
                "\n"
                "Prints the rules on standard output as one JSON document,\n"
                "  {\"rows\":[{\"ticked\":true,\"cells\":[8 texts]}]}\n"
                "one row per rule in list order; the cells are the columns No., 监控词, 过滤词,\n"
                "最低价格, 最高价格, 筛选平台, 筛选电商 and 推送方式.\n";
        break;
    case RulesAction::Delete:
        // Rules are numbered from 1 in 'rules list' order; the same numbering is used by copy and
        // try.
        usage = "Usage: tessaro-cli rules delete N\n"
                "\n"
                "Deletes rule N (1, 2, … as 'rules list' counts them) and numbers the rest.\n";
        break;
    case RulesAction::Copy:
        // Copy and Paste both describe the line format of seven cells joined by '<>'. The two
        // texts must keep the same cell count and separator, because a line printed by copy is
        // meant to be read back by paste.
        usage = "Usage: tessaro-cli rules copy [N]\n"
                "\n"
                "Prints on standard output the text the window puts on the clipboard: rule N\n"
                "as one line without a line end, or without N every rule, each line ended by\n"
                "CR LF. A line is the rule's seven cells joined by '<>'. A friend's 'rules paste'\n"
                "reads it.\n";
        break;
    case RulesAction::Paste:
        // Lists the accepted line ends (CR LF, LF, CR) and states that pasted new rules arrive
        // unticked.
        usage = "Usage: tessaro-cli rules paste < TEXT\n"
                "\n"
                "Reads shared text on standard input as the window's 粘贴 reads the clipboard:\n"
                "each line of seven '<>'-separated cells rewrites the rule with the same words\n"
                "and push target or is appended unticked (the monitor skips it until it is\n"
                "ticked); other lines are skipped. Line ends may be CR LF, LF or CR.\n";
        break;
    case RulesAction::Upload:
        // States that --yes is the only answer that clears the rules the service holds; --no and
        // no option both mean No, as RulesFilesHelp also says.
        usage = "Usage: tessaro-cli rules upload [--yes|--no]\n"
                "\n"
                "Uploads every ticked rule that pushes to a phone to the Tessaro service, which\n"
                "then monitors them without Tessaro running. With no such rule it asks whether\n"
                "to clear the rules the service holds: only --yes does.\n";
        break;
    case RulesAction::Try:
        // The day range of 1 to 90 and the default of 7 appear twice on this page and again in
        // rulesOverview; keep all three in step.
        usage = "Usage: tessaro-cli rules try N [--days D]\n"
                "\n"
                "Tries rule N on the deals the Tessaro service first saw within the last D days\n"
                "(1 to 90, default 7), with the monitoring pass's own matching, as if the rule\n"
                "were ticked: prints the deals it would have alerted on, then the deals that hold\n"
                "its words but failed, each with the first test that failed (过滤词, 最低价,\n"
                "最高价, 平台, 网站); a failed price test shows the price as read and the bound\n"
                "(\"¥129 → 129 > 100\"). Config.data is not written.\n"
                "\n"
                "  --days D  the days of past deals to try the rule on, 1 to 90 (default 7)\n";
        break;
    }
    // Common tail for List, Delete, Copy, Paste, Upload and Try. usage already ends with a line
    // end, so the leading "\n" leaves a blank line before Options.
    return usage + "\nOptions:\n  --help    show this help\n\n" + RulesFilesHelp + "\n" + RulesExitHelp;
}

// Help for monitor, whose only option besides --help is --once. It gives the formats of the card
// lines on standard error and the alert lines on standard output, and exit status 0 for --once
// even when the feed could not be read.
std::string monitorHelp()
{
    return "Usage: tessaro-cli monitor [--once]\n"
           "\n"
           "Runs the monitoring cycle of the window's 开始监控 box without a window: each pass\n"
           "fetches the Tessaro deal feed, takes the deals that are new since the previous\n"
           "pass and tests them against every ticked rule of the monitor list.\n"
           "\n"
           "The rules (the monitor list) and the interval in minutes (频率/分) come from\n"
           "Config.data in the data directory; Config.data is never written. The first pass\n"
           "runs at once; each later one follows the interval, less the time the previous\n"
           "pass took.\n"
           "\n"
           "  - a matching deal is shown once: one line on standard error,\n"
           "      card N at row R: TITLE | PRICE | PLATFORM\n"
           "  - a rule with a push target (息知, 即时达, WxPusher) sends its message through\n"
           "    that service, its links converted by the Tessaro service\n"
           "  - a pass with matches of desktop rules (电脑端提醒) writes one line on standard\n"
           "    output:\n"
           "      alert: 找到N条相关记录 | TITLE OF THE LAST MATCH\n"
           "  - a message box would print \"TITLE: TEXT\" on standard error\n"
           "\n"
           "Options:\n"
           "  --once    run one pass and exit\n"
           "  --help    show this help\n"
           "\n"
           "Data directory: $TESSARO_HOME, else $XDG_DATA_HOME/tessaro (~/.local/share/tessaro).\n"
           "Settings.ini there (or the file $TESSARO_SETTINGS names) gives ServiceHost,\n"
           "BackupHost, the push services' addresses and token, SiteDomainStems,\n"
           "ShopDomainStems and TlsCaFile. Links of sites without a rule of their own are\n"
           "resolved by tessaro-probe ($TESSARO_PROBE, else beside tessaro-cli or in\n"
           "../libexec/tessaro/ from it).\n"
           "Without ServiceHost the data directory's own service is used: started in this\n"
           "process, or the one another process on the same data directory runs.\n"
           "\n"
           "Exit status:\n"
           "  0    --once: the pass ran (also when the feed could not be read)\n"
           "  2    bad usage\n"
           "  130  interrupted by Ctrl+C\n"
           "\n"
           "Example:\n"
           "  tessaro-cli monitor --once\n";
}

// Starts with std::string(...) for the same reason as rulesOverview, since LinkSettingsHelp is a
// const char*. It documents only exit statuses 0 and 2.
std::string resolveHelp()
{
    return std::string("Usage: tessaro-cli resolve LINK\n"
                       "\n"
                       "Follows a deal site's LINK to the shop page it leads to, the way a card's links\n"
                       "are resolved, and prints that address as one line on standard output. A link\n"
                       "that leads nowhere better is printed as it is.\n"
                       "\n"
                       "Options:\n"
                       "  --help    show this help\n"
                       "  --        end of options (for a link that starts with '-')\n"
                       "\n")
         + LinkSettingsHelp
         + "\n"
           "Exit status:\n"
           "  0    the address was printed\n"
           "  2    bad usage: an unknown option, no LINK, more than one, or an empty one\n"
           "\n"
           "Example:\n"
           "  tessaro-cli resolve 'https://www.zhizhizhi.com/go/12345'\n";
}

std::string convertHelp()
{
    // LinkSettingsHelp ends with a line end and is followed directly by the ServiceHost sentence,
    // with no blank line between them. The platform codes listed under --platform describe the
    // mapping the convert command uses.
    return std::string("Usage: tessaro-cli convert [--platform TEXT] LINK\n"
                       "\n"
                       "Does what clicking a card's direct link does, without opening a browser: LINK\n"
                       "is resolved to its shop address (a 什么值得买 link through its page's script),\n"
                       "both are sent to the Tessaro link-conversion service, and two lines are printed\n"
                       "on standard output:\n"
                       "  1. the converted link, or LINK itself when the service gave none (a note\n"
                       "     then goes to standard error)\n"
                       "  2. the shop password (口令), or an empty line\n"
                       "\n"
                       "Options:\n"
                       "  --platform TEXT   the deal's platform text as a card shows it (京东, 天猫超市,\n"
                       "                    淘宝 …); it selects the service's platform code: 京东 2,\n"
                       "                    猫 or 淘 1, anything else (also no --platform) 3\n"
                       "  --help            show this help\n"
                       "  --                end of options (for a link that starts with '-')\n"
                       "\n")
         + LinkSettingsHelp
         + "The service is found through ServiceHost (and BackupHost) of Settings.ini;\n"
           "without ServiceHost the data directory's own service answers.\n"
           "\n"
           "Exit status:\n"
           "  0    the two lines were printed (also when the service could not be reached)\n"
           "  2    bad usage: an unknown option, no LINK, more than one, or an empty one\n"
           "\n"
           "Example:\n"
           "  tessaro-cli convert --platform 京东 'https://www.zhizhizhi.com/go/12345'\n";
}

// Help for history, the only link command that documents exit status 1. It uses no shared block,
// so its ServiceHost sentence repeats the one in convertHelp word for word.
std::string historyHelp()
{
    return "Usage: tessaro-cli history LINK\n"
           "\n"
           "Prints the prices the Tessaro service has seen for the item of LINK over the\n"
           "last year: the item (the shop's own item where the link names one, as\n"
           "jd:123, tb:123 or pdd:123, else the link), one line per price, oldest first,\n"
           "  YYYY-MM-DD HH:MM  PRICE  SITE\n"
           "in local time, and the lowest price of the last 90 days (none when there is\n"
           "none).\n"
           "\n"
           "LINK is a shop's link or a deal site's link. A deal site's link is followed\n"
           "to the shop's link first, as a card's direct link is (a page of the deal\n"
           "site may be fetched); when that finds no price, the deal link itself is\n"
           "asked for.\n"
           "\n"
           "Options:\n"
           "  --help   show this help\n"
           "  --       end of options (for a link that starts with '-')\n"
           "\n"
           "The service is found through ServiceHost (and BackupHost) of Settings.ini;\n"
           "without ServiceHost the data directory's own service answers.\n"
           "\n"
           "Exit status:\n"
           "  0    the history was printed and holds at least one price\n"
           "  1    no price is known for the item (\"no prices seen\" is printed), or the\n"
           "       service could not be reached or gave no history\n"
           "  2    bad usage: an unknown option, no LINK, more than one, or an empty one\n"
           "\n"
           "Example:\n"
           "  tessaro-cli history 'https://item.jd.com/100012043978.html'\n";
}

} // namespace tessaro::cli
