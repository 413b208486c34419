#pragma once

#include <cstddef>
#include <string_view>

namespace tessaro::util {

/// The deepest nesting of arrays and objects that JsonDoc accepts. Copying,
/// writing and converting a value recurse once per level, so a cap keeps a
/// hostile document from exhausting the stack; real replies nest a few levels.
inline constexpr std::size_t MaxJsonNesting = 512;

/// How deeply the brackets of a JSON text nest, strings skipped; counting
/// stops as soon as it passes `limit`, so the result is at most limit + 1.
/// The text need not be valid JSON.
std::size_t jsonNestingDepth(std::string_view text, std::size_t limit = MaxJsonNesting);

} // namespace tessaro::util
