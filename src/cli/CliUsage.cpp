#include "cli/CliUsage.h"

#include "cli/SearchCommandParser.h"

namespace tessaro::cli {

std::string programUsage()
{
    return "Usage: tessaro-cli COMMAND [OPTIONS]\n"
           "\n"
           "Tessaro without a window.\n"
           "\n"
           "Commands:\n"
           "  search    search the deal sites for a keyword and print the results as JSON\n"
           "  monitor   watch the maker's deal feed with the saved monitor rules: cards on\n"
           "            standard error, desktop alerts on standard output, pushes sent\n"
           "  rules     (not available yet)\n"
           "  resolve   follow a deal link to the shop page it leads to and print that address\n"
           "  convert   pass a deal link through the maker's link-conversion service and print\n"
           "            the converted link and the shop password\n"
           "\n"
           "Run 'tessaro-cli COMMAND --help' for the options of a command.\n";
}

std::string searchHelp()
{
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
          "Data directory: $TESSARO_HOME, else the program's folder when writable, else\n"
          "$XDG_DATA_HOME/tessaro. Site hosts and TlsCaFile come from Settings.ini there\n"
          "(or the file $TESSARO_SETTINGS names).\n"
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

const char* const LinkSettingsHelp =
    "Data directory: $TESSARO_HOME, else the program's folder when writable, else\n"
    "$XDG_DATA_HOME/tessaro. Settings.ini there (or the file $TESSARO_SETTINGS names)\n"
    "gives SiteDomainStems, ShopDomainStems, TaobaoItemPageBase, ProbeTimeLimit and\n"
    "TlsCaFile. Config.data is never read or written.\n"
    "\n"
    "Links of sites without a rule of their own are loaded by the hidden browser, the\n"
    "tessaro-probe program: $TESSARO_PROBE when set, else tessaro-probe beside\n"
    "tessaro-cli. It may take up to ProbeTimeLimit (30 s) and then gives the last\n"
    "address it saw; without it such a link is left as it is.\n";

} // namespace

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
    return std::string("Usage: tessaro-cli convert [--platform TEXT] LINK\n"
                       "\n"
                       "Does what clicking a card's direct link does, without opening a browser: LINK\n"
                       "is resolved to its shop address (a 什么值得买 link through its page's script),\n"
                       "both are sent to the maker's link-conversion service, and two lines are printed\n"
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
        + "The service is found through ServiceHost (and BackupHost) of Settings.ini.\n"
          "\n"
          "Exit status:\n"
          "  0    the two lines were printed (also when the service could not be reached)\n"
          "  2    bad usage: an unknown option, no LINK, more than one, or an empty one\n"
          "\n"
          "Example:\n"
          "  tessaro-cli convert --platform 京东 'https://www.zhizhizhi.com/go/12345'\n";
}

} // namespace tessaro::cli
