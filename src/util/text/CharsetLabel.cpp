/*
 * Maps the charset labels pages declare, and Windows code-page numbers, to the names handed to
 * iconv. A label is trimmed, checked, lowered and looked up in a fixed alias table; if it is not
 * listed, the lowered label itself is returned. A code page is looked up in a small table and
 * otherwise becomes "CP" followed by its number. An empty result from iconvNameForLabel means the
 * label was rejected.
 */
#include "util/text/CharsetLabel.h"

#include "util/text/AsciiText.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tessaro::util {

namespace {

// One alias row. The label is stored in lower case because it is compared with the lowered input.
struct Alias {
    std::string_view label; // lower case
    std::string_view name;
};

// Labels that name a charset iconv calls otherwise, or that browsers read as
// a superset. Everything else goes to iconv unchanged.
constexpr std::array<Alias, 38> Aliases{{
    {"utf-8", "UTF-8"},
    {"utf8", "UTF-8"},
    {"unicode-1-1-utf-8", "UTF-8"},
    {"x-unicode20utf8", "UTF-8"},
    {"gbk", "GB18030"},
    {"gb2312", "GB18030"},
    {"x-gbk", "GB18030"},
    {"gb18030", "GB18030"},
    {"gb_2312", "GB18030"},
    {"gb_2312-80", "GB18030"},
    {"csgb2312", "GB18030"},
    {"chinese", "GB18030"},
    {"iso-ir-58", "GB18030"},
    {"cp936", "GB18030"},
    {"ms936", "GB18030"},
    {"windows-936", "GB18030"},
    {"big5", "BIG5-HKSCS"},
    {"big5-hkscs", "BIG5-HKSCS"},
    {"cn-big5", "BIG5-HKSCS"},
    {"x-x-big5", "BIG5-HKSCS"},
    {"csbig5", "BIG5-HKSCS"},
    {"iso-8859-1", "WINDOWS-1252"},
    {"iso8859-1", "WINDOWS-1252"},
    {"latin1", "WINDOWS-1252"},
    {"l1", "WINDOWS-1252"},
    {"us-ascii", "WINDOWS-1252"},
    {"ascii", "WINDOWS-1252"},
    {"shift_jis", "WINDOWS-31J"},
    {"shift-jis", "WINDOWS-31J"},
    {"sjis", "WINDOWS-31J"},
    {"x-sjis", "WINDOWS-31J"},
    {"ms_kanji", "WINDOWS-31J"},
    {"csshiftjis", "WINDOWS-31J"},
    {"euc-kr", "CP949"},
    {"ks_c_5601-1987", "CP949"},
    {"windows-949", "CP949"},
    {"utf-16", "UTF-16LE"},
    {"unicode", "UTF-16LE"},
}};

// A code page whose iconv name is not simply "CP" followed by its number.
struct CodePage {
    int number;
    std::string_view name;
};

constexpr std::array<CodePage, 10> CodePages{{
    {1200, "UTF-16LE"},
    {1201, "UTF-16BE"},
    {12000, "UTF-32LE"},
    {12001, "UTF-32BE"},
    {20127, "ASCII"},
    {20866, "KOI8-R"},
    {28591, "ISO-8859-1"},
    {51932, "EUC-JP"},
    {54936, "GB18030"},
    {65001, "UTF-8"},
}};

// Any other byte, such as an inner blank, a quote or a slash, rejects the whole label, and the
// caller gets an empty name.
bool isNameCharacter(char c)
{
    return isAsciiAlphanumeric(c) || c == '-' || c == '_' || c == '.' || c == ':';
}

} // namespace

std::string iconvNameForLabel(std::string_view label)
{
    // Trimming first lets " GBK\r" pass the check below, giving "gbk" and then "GB18030".
    label = trimAscii(label);
    // Real charset names are short; a long one comes from a broken or hostile page.
    if (label.empty() || label.size() > 40 || !std::all_of(label.begin(), label.end(), isNameCharacter))
        return {};
    const std::string lower = lowerAscii(label);
    // A linear scan over the lowered label. A label not in the table, such as "KOI8-U", is
    // returned lowered as "koi8-u".
    for (const Alias& alias : Aliases) {
        if (alias.label == lower)
            return std::string(alias.name);
    }
    return lower;
}

std::string iconvNameForCodePage(int codePage)
{
    // For example, 20866 gives "KOI8-R", while 1252 is not listed and gives "CP1252". A negative
    // number gives a name such as "CP-5".
    for (const CodePage& page : CodePages) {
        if (page.number == codePage)
            return std::string(page.name);
    }
    return "CP" + std::to_string(codePage);
}

} // namespace tessaro::util
