/*
 * Checks that jsNumberText writes a double exactly as JavaScript's String(x) would. It uses the
 * shortest digits that round-trip and plain notation for magnitudes from 1e-6 up to below 1e21,
 * with exponent form outside that range. Negative zero comes out as 0, and NaN and the infinities
 * by name.
 */
#include "util/json/JsNumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tessaro::util::js_number_text_test {
namespace {

struct NumberCase {
    const char* name;
    double value;
    const char* text;
};

class JsNumberTextTest : public testing::TestWithParam<NumberCase> {};

// Each value is compared with its exact text, so any change in digit choice, exponent layout or
// sign handling fails the case.
TEST_P(JsNumberTextTest, WritesNumbersAsJavaScriptDoes)
{
    EXPECT_EQ(jsNumberText(GetParam().value), GetParam().text);
}

// Expected texts are what String(x) gives in a JavaScript engine.
INSTANTIATE_TEST_SUITE_P(
    Layouts, JsNumberTextTest,
    testing::Values(
        NumberCase{"Zero", 0.0, "0"}, NumberCase{"NegativeZero", -0.0, "0"}, NumberCase{"Integer", 100, "100"},
        NumberCase{"TrailingZeroDropped", 12.50, "12.5"}, NumberCase{"Negative", -12.5, "-12.5"},
        NumberCase{"ShortestRoundTrip", 0.1 + 0.2, "0.30000000000000004"},
        NumberCase{"MixedDigits", 1234.5678, "1234.5678"},
        NumberCase{"LargestPlainInteger", 1e20, "100000000000000000000"},
        NumberCase{"TwentyOneDigits", 123456789012345680000.0, "123456789012345680000"},
        NumberCase{"ExponentFromE21", 1e21, "1e+21"}, NumberCase{"ExponentWithFraction", 1.5e300, "1.5e+300"},
        NumberCase{"LargestDouble", std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        NumberCase{"SmallPlain", 0.000001, "0.000001"}, NumberCase{"SmallPlainDigits", 0.0000123, "0.0000123"},
        NumberCase{"ExponentFromE-7", 1e-7, "1e-7"}, NumberCase{"NegativeExponentWithFraction", -1.25e-7, "-1.25e-7"},
        NumberCase{"SmallestSubnormal", 5e-324, "5e-324"},
        NumberCase{"BeyondExactIntegers", 18446744073709551615.0, "18446744073709552000"},
        NumberCase{"NaN", std::nan(""), "NaN"},
        NumberCase{"Infinity", std::numeric_limits<double>::infinity(), "Infinity"},
        NumberCase{"NegativeInfinity", -std::numeric_limits<double>::infinity(), "-Infinity"}),
    [](const testing::TestParamInfo<NumberCase>& info) {
        // Test names may hold only letters, digits and underscores, so the minus in a name such as
        // ExponentFromE-7 becomes an underscore before the name is used.
        std::string name = info.param.name;
        for (char& c : name) {
            if (c == '-') {
                c = '_';
            }
        }
        return name;
    });

} // namespace
} // namespace tessaro::util::js_number_text_test
