/*
 * Table-driven test of decoding HTML character references into UTF-8. Named, decimal and
 * hexadecimal forms are replaced once. A number that names no character becomes U+FFFD, however
 * large it is. Text that is not a complete known reference, such as an unknown name, a reference
 * without its semicolon, or "&#12a;", is kept as written.
 */
#include "util/text/CharacterReferences.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro::util::character_references_test {
namespace {

struct ReferenceCase {
    const char* name;
    std::string text;
    std::string expected;
};

class CharacterReferencesTest : public testing::TestWithParam<ReferenceCase> {};

TEST_P(CharacterReferencesTest, Decodes)
{
    EXPECT_EQ(decodeCharacterReferences(GetParam().text), GetParam().expected);
}

// "DecodedOnce" shows the output is not scanned again: "&amp;amp;" gives "&amp;", not "&". A bare
// "&" next to a valid reference does not stop that reference from being decoded.
INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterReferencesTest,
    testing::Values(
        ReferenceCase{"NoReference", "好奇 纸尿裤", "好奇 纸尿裤"},
        ReferenceCase{"Ampersand", "NB90片 &amp; 湿巾", "NB90片 & 湿巾"},
        ReferenceCase{"LinkQuery", "https://a.example/p?x=1&amp;y=2&amp;z=3", "https://a.example/p?x=1&y=2&z=3"},
        ReferenceCase{"NamedSet", "&lt;&gt;&quot;&apos;&yen;9.9&hellip;", "<>\"'¥9.9…"},
        ReferenceCase{"NonBreakingSpace", "A&nbsp;B", "A\u00A0B"},
        ReferenceCase{"Decimal", "&#20013;&#22269;", "中国"},
        ReferenceCase{"Hexadecimal", "&#x4E2D;&#X56FD;&#x1F600;", "中国\U0001F600"},
        ReferenceCase{"NoCharacter", "&#0;&#xD800;&#x110000;", "\uFFFD\uFFFD\uFFFD"},
        ReferenceCase{"DecodedOnce", "&amp;amp;", "&amp;"},
        ReferenceCase{"UnknownNameStays", "&nosuch; &amp", "&nosuch; &amp"},
        ReferenceCase{"NotAReference", "a & b; &#; &#x; &#12a;", "a & b; &#; &#x; &#12a;"},
        ReferenceCase{"BareAmpersandBeforeReference", "R&D &amp; QA", "R&D & QA"},
        ReferenceCase{"HugeNumber", "&#99999999999;", "\uFFFD"}),
    [](const testing::TestParamInfo<ReferenceCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tessaro::util::character_references_test
