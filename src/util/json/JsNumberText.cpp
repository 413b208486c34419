/*
 * Formats a double as JavaScript's Number toString does. NaN, zero, the sign and infinity are
 * handled first. std::to_chars in scientific form then gives the shortest round-trip digits, which
 * are split into a digit string and an exponent and laid out by ECMAScript's four cases.
 */
#include "util/json/JsNumberText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace tessaro::util {

void appendJsNumberText(double value, std::string& out)
{
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (value == 0) { // both zeros
        out += '0';
        return;
    }
    if (value < 0) {
        out += '-';
        value = -value;
    }
    if (std::isinf(value)) {
        out += "Infinity";
        return;
    }

    // The shortest round-trip digits in scientific form: d[.ddd]e±x.
    std::array<char, 32> buffer{};
    const auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    if (ec != std::errc{}) {
        return; // cannot happen: 32 chars hold any double
    }
    const std::string_view scientific(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    const std::size_t ePos = scientific.find('e');
    std::string digits;
    digits.reserve(17);
    // Drops the decimal point: "1.25e+01" gives digits "125" and exponent 1.
    for (char c : scientific.substr(0, ePos)) {
        if (c != '.') {
            digits += c;
        }
    }
    int exponent = 0;
    std::string_view expText = scientific.substr(ePos + 1);
    if (!expText.empty() && expText.front() == '+') {
        expText.remove_prefix(1);
    }
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);

    // ECMAScript names them k (digit count) and n (value = 0.digits × 10^n).
    const int k = static_cast<int>(digits.size());
    // For 12.5: k = 3 and n = 2, so the second branch writes "12", ".", "5".
    const int n = exponent + 1;
    // Integers below 10^21 print in full: 1e20 has k 1 and n 21, giving "1" and twenty zeros,
    // while 1e21 has n 22 and takes exponent form "1e+21".
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out.append(digits, 0, static_cast<std::size_t>(n));
        out += '.';
        out.append(digits, static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        // The exponent always carries a sign, as JavaScript writes it ("1e+21", "1.5e-7").
        out += n - 1 >= 0 ? '+' : '-';
        out += std::to_string(std::abs(n - 1));
    }
}

std::string jsNumberText(double value)
{
    std::string out;
    appendJsNumberText(value, out);
    return out;
}

} // namespace tessaro::util
