/*
 * Checks JsonDoc, a JSON value read and written through dotted paths with [n] indexes. Parsing
 * replaces the whole document, and a failure leaves a null root. Reads turn values into
 * JavaScript-style text and give empty results for anything missing or malformed. Writes create
 * missing objects and arrays but never overwrite a value of another kind or leave gaps in arrays.
 * The name da means the root before it names a member, nesting is capped at MaxJsonNesting for
 * parsing and writing alike, and toJson writes object members in name order.
 */
#include "util/json/JsonDoc.h"
#include "util/json/JsonNesting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tessaro::util::json_doc_test {
namespace {

using testing::ElementsAre;

// Parses text, failing the current test with the text if it is refused, and hands the document
// back either way.
JsonDoc parsed(std::string_view text)
{
    JsonDoc doc;
    EXPECT_TRUE(doc.parse(text)) << text;
    return doc;
}

// Builds depth arrays around a 1, so nested(2) is [[1]]; the innermost array sits at nesting level
// depth.
std::string nested(std::size_t depth)
{
    return std::string(depth, '[') + "1" + std::string(depth, ']');
}

// The suggestion reply shape: arrays of [word, count] pairs.
TEST(JsonDocTest, AnswersTheSuggestionQueries)
{
    const JsonDoc doc = parsed(R"({"result":[["abc",1],["abd",2]]})");
    EXPECT_EQ(doc.getCount("result"), 2u);
    EXPECT_EQ(doc.getText("result[1][0]"), "abd");
    EXPECT_EQ(doc.getText("result[1][1]"), "2");
    EXPECT_EQ(doc.getText("result[5][0]"), "");
    // An array read as text joins its elements with commas, flattening inner arrays, as
    // JavaScript's String does.
    EXPECT_EQ(doc.getText("result"), "abc,1,abd,2");
    EXPECT_EQ(doc.getCount("result[0]"), 2u);
}

TEST(JsonDocTest, CountIsZeroForAnythingButAnArray)
{
    const JsonDoc doc = parsed(R"({"o":{"a":1},"s":"text","e":[]})");
    EXPECT_EQ(doc.getCount("o"), 0u);
    EXPECT_EQ(doc.getCount("s"), 0u);
    EXPECT_EQ(doc.getCount("missing"), 0u);
    // An empty array counts zero just as a non-array does, so the count alone cannot tell them
    // apart.
    EXPECT_EQ(doc.getCount("e"), 0u);
    EXPECT_EQ(doc.getCount(""), 0u);
}

TEST(JsonDocTest, ParseFailuresLeaveAnEmptyDocument)
{
    // Starts from a good document so that each failure can be seen to clear it.
    JsonDoc doc = parsed(R"({"result":[1]})");
    using namespace std::string_literals;
    // Besides broken syntax, the bad inputs include a bare null root, trailing data after a
    // complete value, and NUL bytes after or inside a value.
    for (const std::string& bad :
         {"not json"s, ""s, "   "s, "null"s, "{\"a\":"s, "[1,]"s, "{} {}"s, "123\0"s, "[1]\0"s, "[\"a\0\"]"s}) {
        EXPECT_FALSE(doc.parse(bad)) << bad;
        EXPECT_EQ(doc.getText("result"), "") << bad;
        EXPECT_EQ(doc.getCount("result"), 0u) << bad;
        EXPECT_FALSE(doc.exists("")) << bad;
        // A failed parse leaves a null root, which toJson writes as null.
        EXPECT_EQ(doc.toJson(), "null") << bad;
    }
    // A later parse starts afresh.
    EXPECT_TRUE(doc.parse(R"({"other":2})"));
    // The earlier result member is gone, not merged with the new document.
    EXPECT_FALSE(doc.exists("result"));
    EXPECT_EQ(doc.getText("other"), "2");
}

TEST(JsonDocTest, AnyValueButNullIsARoot)
{
    EXPECT_EQ(parsed(R"( "abc" )").getText(""), "abc");
    // Numbers are read back in JavaScript form, so 12.50 becomes 12.5.
    EXPECT_EQ(parsed("12.50").getText(""), "12.5");
    EXPECT_EQ(parsed("false").getText(""), "false");
    EXPECT_EQ(parsed("[]").getCount(""), 0u);
}

TEST(JsonDocTest, KeepsChineseTextAsItIs)
{
    const JsonDoc doc = parsed(R"({"biaoti":["尿不湿 特价 ¥59","\u4eac\u4e1c"],"名称":"值"})");
    EXPECT_EQ(doc.getText("biaoti[0]"), "尿不湿 特价 ¥59");
    EXPECT_EQ(doc.getText("biaoti[1]"), "京东");
    EXPECT_EQ(doc.getText("名称"), "值");
}

TEST(JsonDocTest, RefusesNestingBeyondTheCap)
{
    JsonDoc doc;
    // Exactly MaxJsonNesting levels parse; one more level is refused.
    EXPECT_TRUE(doc.parse(nested(MaxJsonNesting)));
    EXPECT_FALSE(doc.parse(nested(MaxJsonNesting + 1)));
    // Brackets inside strings do not count.
    EXPECT_TRUE(doc.parse("[\"" + std::string(10000, '[') + "\\\"[\"]"));
    // Very deep unclosed openings are refused outright, for arrays and for objects alike.
    EXPECT_FALSE(doc.parse(std::string(1'000'000, '[')));
    EXPECT_FALSE(doc.parse(std::string(100'000, '{') + "\"a\":"));
}

struct TextCase {
    const char* name;
    const char* json;
    const char* path;
    const char* text;
};

class JsonDocTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(JsonDocTextTest, GivesTheValueAsText)
{
    const JsonDoc doc = parsed(GetParam().json);
    EXPECT_EQ(doc.getText(GetParam().path), GetParam().text);
}

// A null value and an empty array both read as empty text, and an object reads as [object Object].
// In a mixed array a null gives an empty slot and an empty array adds a trailing comma. Integers
// past 2 to the 53rd come back rounded to the nearest double, so 9007199254740993 reads as
// 9007199254740992. Paths allow spaces in names and leading zeros in indexes. An empty name, a
// stray bracket, a sign, a space or anything after ] makes the path name nothing.
INSTANTIATE_TEST_SUITE_P(
    Values, JsonDocTextTest,
    testing::Values(
        TextCase{"String", R"({"a":"x\ny"})", "a", "x\ny"}, TextCase{"EmptyString", R"({"a":""})", "a", ""},
        TextCase{"Decimal", R"({"a":12.50})", "a", "12.5"}, TextCase{"ExponentLarge", R"({"a":1e21})", "a", "1e+21"},
        TextCase{"ExponentSmall", R"({"a":1e-7})", "a", "1e-7"},
        TextCase{"IntegerWrittenAsFloat", R"({"a":100.0})", "a", "100"},
        TextCase{"NegativeZero", R"({"a":-0.0})", "a", "0"}, TextCase{"NegativeInteger", R"({"a":-42})", "a", "-42"},
        TextCase{"BeyondTwoTo53", R"({"a":9007199254740993})", "a", "9007199254740992"},
        TextCase{"LargestUnsigned", R"({"a":18446744073709551615})", "a", "18446744073709552000"},
        TextCase{"SmallestSigned", R"({"a":-9223372036854775808})", "a", "-9223372036854776000"},
        TextCase{"BeyondUnsigned", R"({"a":100000000000000000000000})", "a", "1e+23"},
        TextCase{"True", R"({"a":true})", "a", "true"}, TextCase{"False", R"({"a":false})", "a", "false"},
        TextCase{"Null", R"({"a":null})", "a", ""}, TextCase{"Object", R"({"a":{"b":1}})", "a", "[object Object]"},
        TextCase{"ArrayOfMixed", R"({"a":[1,"x",true,null,{"b":1},[2,[3]],[]]})", "a",
                 "1,x,true,,[object Object],2,3,"},
        TextCase{"EmptyArray", R"({"a":[]})", "a", ""}, TextCase{"ThroughMissing", R"({"a":{}})", "a.b.c", ""},
        TextCase{"ThroughNull", R"({"a":null})", "a.b", ""}, TextCase{"ThroughString", R"({"a":"text"})", "a.b", ""},
        TextCase{"IndexIntoObject", R"({"a":{"0":"x"}})", "a[0]", ""},
        TextCase{"IndexIntoString", R"({"a":"text"})", "a[0]", ""},
        TextCase{"RootObject", R"({"a":1})", "", "[object Object]"},
        TextCase{"RootArrayIndex", R"([["x","y"],"z"])", "[0][1]", "y"},
        TextCase{"RootArrayIndexThenMember", R"([{"a":"b"}])", "[0].a", "b"},
        TextCase{"MemberAfterIndex", R"({"a":[{"b":[0,"c"]}]})", "a[0].b[1]", "c"},
        TextCase{"NameWithSpaces", R"({"a b":"c"})", "a b", "c"},
        TextCase{"LeadingZeroIndex", R"({"a":["x","y"]})", "a[01]", "y"},
        TextCase{"EmptyName", R"({"a":{"":"x"}})", "a..b", ""}, TextCase{"TrailingDot", R"({"a":"x"})", "a.", ""},
        TextCase{"LeadingDot", R"({"a":"x"})", ".a", ""}, TextCase{"UnclosedBracket", R"({"a":["x"]})", "a[0", ""},
        TextCase{"EmptyBracket", R"({"a":["x"]})", "a[]", ""},
        TextCase{"NegativeIndex", R"({"a":["x"]})", "a[-1]", ""},
        TextCase{"SpacedIndex", R"({"a":["x"]})", "a[ 0]", ""},
        TextCase{"HugeIndex", R"({"a":["x"]})", "a[99999999999999999999999]", ""},
        TextCase{"TextAfterBracket", R"({"a":["x"]})", "a[0]b", ""},
        TextCase{"StrayClosingBracket", R"({"a]":"x"})", "a]", ""}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// The root goes by the name "da"; a member called da is reached only when the
// root reading names nothing.
struct RootNameCase {
    // The path to read and the text expected from it in the shared document below.
    const char* name;
    const char* path;
    const char* text;
};

class JsonDocRootNameTest : public testing::TestWithParam<RootNameCase> {};

TEST_P(JsonDocRootNameTest, ReadsDaAsTheRootFirst)
{
    // Traced: da.x finds x at the root, so it gives root x. da.y finds no y at the root and falls
    // through to the member da. da.n finds a null n at the root, which counts as found and gives
    // empty text rather than da n. da.da.x reads the root's member da, then its x.
    const JsonDoc doc = parsed(R"({"x":"root x","n":null,"da":{"x":"da x","y":"da y","n":"da n"},"dax":"dax"})");
    EXPECT_EQ(doc.getText(GetParam().path), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, JsonDocRootNameTest,
    testing::Values(RootNameCase{"RootItself", "da", "[object Object]"}, RootNameCase{"RootMember", "da.x", "root x"},
                    RootNameCase{"MemberOfDaWhenRootHasNone", "da.y", "da y"},
                    RootNameCase{"NullAtRootIsAValue", "da.n", ""}, RootNameCase{"PlainMemberOfDa", "da.da.x", "da x"},
                    RootNameCase{"NeitherReading", "da.z", ""}, RootNameCase{"LongerNameIsOrdinary", "dax", "dax"}),
    [](const testing::TestParamInfo<RootNameCase>& info) { return std::string(info.param.name); });

TEST(JsonDocTest, DaIndexesARootArray)
{
    const JsonDoc doc = parsed(R"([["a","b"]])");
    // da alone names the root, here an array, so it can be indexed and counted.
    EXPECT_EQ(doc.getText("da[0][1]"), "b");
    EXPECT_EQ(doc.getCount("da"), 1u);
}

TEST(JsonDocTest, ReportsExistenceAndTypes)
{
    const JsonDoc doc = parsed(R"({"n":null,"b":true,"i":1,"f":1.5,"o":{},"a":[],"s":""})");
    EXPECT_TRUE(doc.exists(""));
    // A null member and an empty string both exist; only an absent member or a malformed path does
    // not.
    EXPECT_TRUE(doc.exists("n"));
    EXPECT_TRUE(doc.exists("s"));
    EXPECT_FALSE(doc.exists("missing"));
    EXPECT_FALSE(doc.exists("a[0]"));
    EXPECT_FALSE(doc.exists("a["));

    // typeCode reports a null value as Missing, although exists says it is there.
    EXPECT_EQ(doc.typeCode("n"), JsonType::Missing);
    EXPECT_EQ(doc.typeCode("missing"), JsonType::Missing);
    EXPECT_EQ(doc.typeCode("b"), JsonType::Boolean);
    EXPECT_EQ(doc.typeCode("i"), JsonType::Number);
    EXPECT_EQ(doc.typeCode("f"), JsonType::Number);
    EXPECT_EQ(doc.typeCode("o"), JsonType::Object);
    EXPECT_EQ(doc.typeCode("a"), JsonType::Array);
    EXPECT_EQ(doc.typeCode("s"), JsonType::String);
    // The numeric value of Array is pinned at 5, so the enum order must not change.
    EXPECT_EQ(static_cast<int>(doc.typeCode("a")), 5);
}

TEST(JsonDocTest, ListsMemberNamesOnePerLine)
{
    const JsonDoc doc = parsed(R"({"b":1,"a":{"y":1,"x":2},"":3,"c":[]})");
    EXPECT_EQ(doc.memberNames("a"), "x\ny");
    // Names are sorted bytewise and joined by newlines, so the empty name comes first as an empty
    // first line. Anything that is not an object gives empty text.
    EXPECT_EQ(doc.memberNames(""), "\na\nb\nc");
    EXPECT_EQ(doc.memberNames("c"), "");
    EXPECT_EQ(doc.memberNames("missing"), "");
}

TEST(JsonDocTest, CollectsLeafValues)
{
    const JsonDoc doc = parsed(R"({"a":[1,"x",null,[true,[2.5]],{"k":"v"}],"s":"leaf"})");
    // Without recursion only the scalars directly in the array count, and null, inner arrays and
    // objects are skipped. With recursion the walk goes depth first in order, still skipping null.
    EXPECT_THAT(doc.leafValues("a"), ElementsAre("1", "x"));
    EXPECT_THAT(doc.leafValues("a", true), ElementsAre("1", "x", "true", "2.5", "v"));
    EXPECT_THAT(doc.leafValues("", true), ElementsAre("1", "x", "true", "2.5", "v", "leaf"));
    // A path to a scalar gives that single value.
    EXPECT_THAT(doc.leafValues("s"), ElementsAre("leaf"));
    EXPECT_TRUE(doc.leafValues("missing").empty());
}

TEST(JsonDocTest, GivesValuesAsJsonAndAsDocuments)
{
    const JsonDoc doc = parsed(R"({"a":[1,{"b":"中"}],"n":null})");
    // jsonAt writes the value compactly and keeps non-ASCII text unescaped. A null value gives
    // null, but a missing one gives nothing.
    EXPECT_EQ(doc.jsonAt("a"), R"([1,{"b":"中"}])");
    EXPECT_EQ(doc.jsonAt("n"), "null");
    EXPECT_EQ(doc.jsonAt("missing"), "");
    EXPECT_EQ(doc.toJson(), R"({"a":[1,{"b":"中"}],"n":null})");

    // subDocument gives a document of its own holding the value at the path; for a missing path it
    // holds a null root.
    const JsonDoc element = doc.subDocument("a[1]");
    EXPECT_EQ(element.getText("b"), "中");
    EXPECT_EQ(element.toJson(), R"({"b":"中"})");
    const JsonDoc nothing = doc.subDocument("missing");
    EXPECT_FALSE(nothing.exists(""));
    EXPECT_EQ(nothing.toJson(), "null");
}

TEST(JsonDocTest, SetsTextCreatingWhatIsMissing)
{
    JsonDoc doc;
    EXPECT_TRUE(doc.setText("a.b", "x"));
    EXPECT_TRUE(doc.setText("list[0].name", "first"));
    EXPECT_TRUE(doc.setText("list[1]", "second"));
    EXPECT_TRUE(doc.setText("list[0].name", "replaced"));
    // Missing objects and arrays along the path are made. An index may name an existing element or
    // the one just past the end.
    EXPECT_EQ(doc.toJson(), R"({"a":{"b":"x"},"list":[{"name":"replaced"},"second"]})");

    // Nothing is replaced to make way, and arrays get no gaps.
    EXPECT_FALSE(doc.setText("a.b.c", "y"));
    // a.b is a string, a is an object and list has two elements, so each of these writes would
    // overwrite a value of another kind or leave a gap. fresh[1] fails because the new array would
    // start empty. A failed write changes nothing.
    EXPECT_FALSE(doc.setText("a[0]", "y"));
    EXPECT_FALSE(doc.setText("list[5]", "y"));
    EXPECT_FALSE(doc.setText("fresh[1]", "y"));
    EXPECT_FALSE(doc.setText("a..b", "y"));
    EXPECT_EQ(doc.toJson(), R"({"a":{"b":"x"},"list":[{"name":"replaced"},"second"]})");

    // An empty path replaces the whole root.
    EXPECT_TRUE(doc.setText("", "whole"));
    EXPECT_EQ(doc.toJson(), R"("whole")");
}

TEST(JsonDocTest, WritesThroughDaAsReadsDo)
{
    JsonDoc doc = parsed(R"({"da":{"x":1}})");
    EXPECT_TRUE(doc.setText("da.x", "member of da")); // only the plain reading exists
    EXPECT_TRUE(doc.setText("da.y", "root member"));  // neither exists: below the root
    EXPECT_EQ(doc.toJson(), R"({"da":{"x":"member of da"},"y":"root member"})");
}

TEST(JsonDocTest, SetsJsonMergingObjects)
{
    JsonDoc doc = parsed(R"({"o":{"keep":1,"over":2},"s":"old"})");
    // Objects merge member by member: a member present in both is replaced by the new value, and
    // one present only in the old object stays.
    EXPECT_TRUE(doc.setJson("o", R"({"over":{"deep":true},"new":[1]})"));
    // A target that is not an object is replaced outright.
    EXPECT_TRUE(doc.setJson("s", R"({"now":"object"})"));
    EXPECT_TRUE(doc.setJson("n", "null"));
    EXPECT_EQ(doc.toJson(), R"({"n":null,"o":{"keep":1,"new":[1],"over":{"deep":true}},"s":{"now":"object"}})");
    // Text that does not parse, or empty text, is refused, and the document is left as it was.
    EXPECT_FALSE(doc.setJson("o", "{bad"));
    EXPECT_FALSE(doc.setJson("o", ""));
    EXPECT_EQ(doc.getText("o.keep"), "1");
}

TEST(JsonDocTest, CapsNestingMadeByWrites)
{
    JsonDoc doc;
    // deepPath holds MaxJsonNesting names. Counting the root object, that makes MaxJsonNesting
    // containers on the way to the leaf, the most allowed.
    std::string deepPath = "a";
    for (std::size_t i = 1; i < MaxJsonNesting; ++i) {
        deepPath += ".a";
    }
    EXPECT_TRUE(doc.setText(deepPath, "bottom"));
    EXPECT_FALSE(doc.setText(deepPath + ".a", "too deep"));
    // b sits one level below the root, so a value of MaxJsonNesting levels would bring the total
    // one over the cap, while one level less fits.
    EXPECT_FALSE(doc.setJson("b", nested(MaxJsonNesting)));
    EXPECT_TRUE(doc.setJson("b", nested(MaxJsonNesting - 1)));
    // The same cap holds for values appended to an array.
    EXPECT_FALSE(doc.appendJson("c", nested(MaxJsonNesting)));
}

TEST(JsonDocTest, AppendsAndPrependsToArrays)
{
    JsonDoc doc = parsed(R"({"list":["b"],"scalar":"s","n":null})");
    EXPECT_TRUE(doc.append("list", "c"));
    EXPECT_TRUE(doc.prepend("list", "a"));
    EXPECT_TRUE(doc.appendJson("list", R"({"d":4})"));
    EXPECT_TRUE(doc.append("fresh", "only"));
    EXPECT_TRUE(doc.prependJson("n", "1"));
    EXPECT_TRUE(doc.append("scalar", "t"));
    EXPECT_FALSE(doc.appendJson("list", "nope"));
    // append on a missing path creates an array, and on null it makes a one-element array. On a
    // scalar it wraps the old value as the first element. appendJson refuses text that does not
    // parse.
    EXPECT_EQ(doc.toJson(), R"({"fresh":["only"],"list":["a","b","c",{"d":4}],"n":[1],"scalar":["s","t"]})");
}

TEST(JsonDocTest, SetsAndRemovesElementsAndMembers)
{
    JsonDoc doc = parsed(R"({"list":["a","b","c"],"o":{"x":1,"y":2},"x":0})");
    // setElement replaces an element or, at an index equal to the size, appends one; a larger
    // index is refused.
    EXPECT_TRUE(doc.setElement("list", 1, "B"));
    EXPECT_TRUE(doc.setElement("list", 3, "d"));
    EXPECT_FALSE(doc.setElement("list", 9, "gap"));
    EXPECT_TRUE(doc.removeElement("list", 0));
    // After the removal list holds three elements, so index 3 is out of range. removeElement on an
    // object is refused.
    EXPECT_FALSE(doc.removeElement("list", 3));
    EXPECT_FALSE(doc.removeElement("o", 0));
    EXPECT_TRUE(doc.removeMember("o.x"));
    EXPECT_FALSE(doc.removeMember("o.x"));
    EXPECT_FALSE(doc.removeMember("list[0]"));
    // da names the root, which cannot be removed, while da.x removes the root's own x.
    EXPECT_FALSE(doc.removeMember("da"));
    EXPECT_TRUE(doc.removeMember("da.x"));
    EXPECT_EQ(doc.toJson(), R"({"list":["B","c","d"],"o":{"y":2}})");
}

TEST(JsonDocTest, SetsAndGetsNumbers)
{
    JsonDoc doc;
    EXPECT_TRUE(doc.setNumber("price", 12.5));
    EXPECT_TRUE(doc.setNumber("count", 3));
    EXPECT_TRUE(doc.setNumber("big", 1e300));
    // NaN and the infinities have no JSON form and are refused.
    EXPECT_FALSE(doc.setNumber("bad", std::nan("")));
    EXPECT_FALSE(doc.setNumber("bad", std::numeric_limits<double>::infinity()));
    EXPECT_EQ(doc.toJson(), R"({"big":1e+300,"count":3,"price":12.5})");
    EXPECT_DOUBLE_EQ(doc.getNumber("price"), 12.5);
    EXPECT_DOUBLE_EQ(doc.getNumber("count"), 3);
    EXPECT_EQ(doc.getText("big"), "1e+300");
    EXPECT_TRUE(doc.setText("text", "12"));
    // getNumber does not convert text: a string member reads as 0, as does a missing one.
    EXPECT_EQ(doc.getNumber("text"), 0);
    EXPECT_EQ(doc.getNumber("missing"), 0);
}

TEST(JsonDocTest, ClearLeavesAnEmptyObject)
{
    JsonDoc doc = parsed(R"([1,2])");
    doc.clear();
    // clear leaves an empty object, as a fresh document has, unlike a failed parse, which leaves
    // null.
    EXPECT_EQ(doc.toJson(), "{}");
    EXPECT_TRUE(doc.exists(""));
    EXPECT_EQ(JsonDoc().toJson(), "{}");
}

TEST(JsonDocTest, WritesInvalidUtf8AsReplacementCharacters)
{
    JsonDoc doc;
    EXPECT_TRUE(doc.setText("s", "a\xff"
                                 "b"));
    // The bytes are stored and read back as given; only toJson swaps the invalid byte for a
    // replacement character.
    EXPECT_EQ(doc.getText("s"), "a\xff"
                                "b");
    EXPECT_EQ(doc.toJson(), "{\"s\":\"a\xEF\xBF\xBD"
                            "b\"}");
}

} // namespace
} // namespace tessaro::util::json_doc_test
