#pragma once

#include <string>

namespace tessaro::util {

/// The text JavaScript gives a number (Number::toString): the shortest
/// decimal digits that read back as the same double, laid out as ECMAScript
/// prescribes: 12.5, 100, 1e+21, 1e-7, 0 for -0, NaN, Infinity.
std::string jsNumberText(double value);

/// Appends jsNumberText(value) to `out`.
void appendJsNumberText(double value, std::string& out);

} // namespace tessaro::util
