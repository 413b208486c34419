/*
 * Tests a JavaScript evaluator that returns each result as text. Every failing case here, from a
 * syntax error to a thrown value or a runaway loop, gives an empty string, and the message is read
 * back through lastError. The tests cover how values become text, the absence of host objects, a
 * time limit that interrupts a script and leaves the evaluator usable, definitions that last
 * across calls until reset, and separate evaluators running on separate threads.
 */
#include "util/script/ScriptEvaluator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace tessaro::util::script_evaluator_test {
namespace {

using namespace std::chrono_literals;

// One parameterized case: name becomes the suffix of the generated test name, and result is the
// exact text evaluate must return.
struct ExpressionCase {
    const char* name;
    const char* expression;
    const char* result;
};

class ScriptEvaluatorResultTest : public testing::TestWithParam<ExpressionCase> {};

TEST_P(ScriptEvaluatorResultTest, GivesTheResultAsText)
{
    ScriptEvaluator evaluator;
    // A fresh evaluator per case, so no case sees globals left by another.
    EXPECT_EQ(evaluator.evaluate(GetParam().expression), GetParam().result);
}

// Results follow JavaScript's own string conversion: "1e21" comes back in exponent form, and an
// array joins with commas with null inside it as empty. Undefined, a top-level null, any thrown
// value, a failing toString and unbounded recursion all give empty text.
INSTANTIATE_TEST_SUITE_P(
    Expressions, ScriptEvaluatorResultTest,
    testing::Values(
        ExpressionCase{"Arithmetic", "(1 + 2) * 4 / 8", "1.5"}, ExpressionCase{"LargeNumber", "1e21", "1e+21"},
        ExpressionCase{"ChineseText", "'尿不湿' + '特价'.length + '元'", "尿不湿2元"},
        ExpressionCase{"ChineseFromEscapes", "'\\u4eac\\u4e1c'", "京东"},
        ExpressionCase{"LastStatementsValue", "var a = 'x'; a + 'y'", "xy"},
        ExpressionCase{"Array", "[1, [2, null], {}]", "1,2,,[object Object]"},
        ExpressionCase{"Boolean", "1 < 2", "true"}, ExpressionCase{"Undefined", "undefined", ""},
        ExpressionCase{"Null", "null", ""}, ExpressionCase{"ReferenceError", "noSuchThing.value", ""},
        ExpressionCase{"ThrownString", "throw 'stop'", ""}, ExpressionCase{"SyntaxError", "1 +* 2", ""},
        ExpressionCase{"ThrowingToString", "({toString: function () { throw 1; }})", ""},
        ExpressionCase{"RunawayRecursion", "function f() { return f(); } f()", ""},
        // The shape of a site's packed redirect script: a function unpacks a
        // string built from character codes and evaluates it.
        ExpressionCase{"PackedRedirect",
                       "eval(function (p, a, c, k) { while (c--) { if (k[c]) { p = p.replace("
                       "new RegExp('\\\\b' + c.toString(a) + '\\\\b', 'g'), k[c]); } } return p; }("
                       "String.fromCharCode(39, 48, 58, 47, 47, 49, 46, 50, 47, 51, 63, 105, 100, 61, 52, 39),"
                       " 10, 5, 'https|item|example|go|9527'.split('|')))",
                       "https://item.example/go?id=9527"}),
    [](const testing::TestParamInfo<ExpressionCase>& info) { return std::string(info.param.name); });

// typeof on an undeclared name yields "undefined" instead of throwing, so each name in the list is
// checked without raising an error.
TEST(ScriptEvaluatorTest, OffersNoHostObjects)
{
    ScriptEvaluator evaluator;
    for (const char* name : {"Qt", "print", "console", "XMLHttpRequest", "include", "require", "gc", "qsTr",
                             "importScripts", "process", "setTimeout"}) {
        EXPECT_EQ(evaluator.evaluate(std::string("typeof ") + name), "undefined") << name;
    }
    // Loading a file through Qt.include or a dynamic import must fail, and the failure gives empty
    // text.
    EXPECT_EQ(evaluator.evaluate("Qt.include('file:///etc/hostname')"), "");
    EXPECT_EQ(evaluator.evaluate("import('file:///etc/hostname')"), "");
}

TEST(ScriptEvaluatorTest, InterruptsARunawayScriptAndStaysUsable)
{
    ScriptEvaluator evaluator;
    // The default limit is 2000 ms; 200 ms keeps the four runaway scripts below short.
    EXPECT_EQ(evaluator.timeout(), 2000ms);
    ASSERT_TRUE(evaluator.setTimeout(200ms));
    // After the interrupted loop, lastError holds a message and the next evaluation works as
    // usual.
    EXPECT_EQ(evaluator.evaluate("while (true) {}"), "");
    EXPECT_FALSE(evaluator.lastError().empty());
    EXPECT_EQ(evaluator.evaluate("6 * 7"), "42");

    // Catching the interruption does not let a script run on.
    EXPECT_EQ(evaluator.evaluate("for (;;) { try { while (true) {} } catch (e) {} }"), "");
    // execute reports the interruption as false.
    EXPECT_FALSE(evaluator.execute("while (true) {}"));
    // The loop runs inside toString while the result is turned into text, and it is still cut off.
    EXPECT_EQ(evaluator.evaluate("({toString: function () { for (;;) {} }})"), "");
    ASSERT_TRUE(evaluator.addCode("function spin() { for (;;) {} }"));
    // A spinning function reached through call is interrupted too.
    EXPECT_EQ(evaluator.call("spin"), "");
    EXPECT_EQ(evaluator.evaluate("'still ' + 'here'"), "still here");

    // A zero limit is refused, and the 200 ms set earlier stays in force.
    EXPECT_FALSE(evaluator.setTimeout(0ms));
    EXPECT_EQ(evaluator.timeout(), 200ms);
}

TEST(ScriptEvaluatorTest, KeepsDefinitionsUntilReset)
{
    ScriptEvaluator evaluator;
    // call passes its arguments as strings, one per parameter of the named function.
    EXPECT_TRUE(evaluator.addCode("function join(a, b, c, d, e, f, g) { return [a, b, c, d, e, f, g].join('-'); }"));
    EXPECT_TRUE(evaluator.execute("var counter = 1; counter += 1;"));
    EXPECT_EQ(evaluator.evaluate("counter"), "2");
    EXPECT_EQ(evaluator.call("join", {"1", "2", "3", "4", "5", "6", "七"}), "1-2-3-4-5-6-七");
    // Eight arguments give empty text where seven work.
    EXPECT_EQ(evaluator.call("join", {"1", "2", "3", "4", "5", "6", "7", "8"}), "");
    EXPECT_EQ(evaluator.call("missing", {"x"}), "");
    EXPECT_FALSE(evaluator.lastError().empty());

    evaluator.reset();
    // reset clears the last error along with every global the scripts made.
    EXPECT_TRUE(evaluator.lastError().empty());
    EXPECT_EQ(evaluator.evaluate("typeof counter + typeof join"), "undefinedundefined");
}

TEST(ScriptEvaluatorTest, ReportsTheLastError)
{
    ScriptEvaluator evaluator;
    EXPECT_EQ(evaluator.evaluate("noSuchThing"), "");
    // For an error object lastError holds "Name: message"; for a thrown string it holds the plain
    // value. A successful evaluation empties it again.
    EXPECT_EQ(evaluator.lastError(), "ReferenceError: noSuchThing is not defined");
    EXPECT_FALSE(evaluator.execute("throw 'custom'"));
    EXPECT_EQ(evaluator.lastError(), "custom");
    EXPECT_EQ(evaluator.evaluate("1"), "1");
    EXPECT_EQ(evaluator.lastError(), "");
}

TEST(ScriptEvaluatorTest, ScriptsCannotTamperWithResultReading)
{
    ScriptEvaluator evaluator;
    // The script replaces the globals String and eval, yet results still read correctly and a
    // throw still gives empty text.
    EXPECT_TRUE(evaluator.execute("String = function () { return 'forged'; }; eval = null;"));
    EXPECT_EQ(evaluator.evaluate("[1, 2]"), "1,2");
    EXPECT_EQ(evaluator.evaluate("throw 'x'"), "");
}

TEST(ScriptEvaluatorTest, AcceptsOnlyJavaScriptAsLanguage)
{
    ScriptEvaluator evaluator;
    // "JScript" and "javascript" are both accepted; other language names and the empty string are
    // refused.
    EXPECT_EQ(evaluator.language(), "JScript");
    EXPECT_TRUE(evaluator.setLanguage("JScript"));
    EXPECT_TRUE(evaluator.setLanguage("javascript"));
    EXPECT_FALSE(evaluator.setLanguage("vbs"));
    EXPECT_FALSE(evaluator.setLanguage("VBScript"));
    EXPECT_FALSE(evaluator.setLanguage(""));
}

TEST(ScriptEvaluatorTest, WorksOnWorkerThreads)
{
    std::string first;
    std::string second;
    // Each thread builds its own evaluator. Thread b times out first and must still evaluate
    // afterwards.
    std::thread a([&] {
        ScriptEvaluator evaluator;
        first = evaluator.evaluate("'甲' + 1");
    });
    std::thread b([&] {
        ScriptEvaluator evaluator;
        // The return value is not checked; the 100 ms limit only keeps the loop short.
        evaluator.setTimeout(100ms);
        evaluator.evaluate("while (true) {}");
        second = evaluator.evaluate("'乙' + 2");
    });
    a.join();
    b.join();
    EXPECT_EQ(first, "甲1");
    EXPECT_EQ(second, "乙2");
}

} // namespace
} // namespace tessaro::util::script_evaluator_test
