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
           "  monitor   (not available yet)\n"
           "  rules     (not available yet)\n"
           "  resolve   (not available yet)\n"
           "\n"
           "Run 'tessaro-cli search --help' for the options of a search.\n";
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

} // namespace tessaro::cli
