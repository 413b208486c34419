/*
 * Turns the update service's reply text into its fields and compares version texts as decimal
 * numbers. Each field is cut out on its own, versionNumber reads a version leniently and falls
 * back to 0, and isNewerVersion compares two such readings with a small tolerance.
 */
#include "client/UpdateReply.h"

#include "util/text/AsciiText.h"
#include "util/text/TextCutting.h"

#include <charconv>
#include <cmath>

namespace tessaro::client {

UpdateReply parseUpdateReply(std::string_view text)
{
    return UpdateReply{
        .version = util::textBetween(text, "<版本>", "</版本>"),
        .releaseNotes = util::textBetween(text, "<更新说明>", "</更新说明>"),
        .downloadAddress = util::textBetween(text, "<地址>", "</地址>"),
        .fileName = util::textBetween(text, "<名字>", "</名字>"),
        .startPage = util::textBetween(text, "<首页网址>", "</首页网址>"),
        .message = util::textBetween(text, "<弹出内容>", "</弹出内容>"),
    };
}

double versionNumber(std::string_view text)
{
    text = util::trimAscii(text);
    // std::from_chars accepts a leading '-' but not '+', so a '+' is dropped here first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // Plain decimal notation only: no exponent, and never "inf" or "nan",
    // which would make every comparison say "newer" or "not newer".
    if (text.empty() || !(util::isAsciiDigit(text.front()) || text.front() == '.' || text.front() == '-'))
        return 0.0;
    double value = 0.0;
    // Text after the number is ignored: "1.2 beta" reads as 1.2, and "1e5" as 1.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // "-inf" passes the first-character check, so isfinite is what rejects it.
    if (error != std::errc() || !std::isfinite(value))
        return 0.0;
    return value;
}

bool isNewerVersion(std::string_view offered, std::string_view current)
{
    // Offered "1.2" against "1.1" differs by 0.1, so it is newer; "1.10" against "1.1" differs by
    // 0, so it is not.
    return versionNumber(offered) - versionNumber(current) > 0.0000001;
}

} // namespace tessaro::client
