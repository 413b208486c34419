#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace tessaro::util {

/// U+FFFD in UTF-8: what stands for input that could not be decoded.
inline constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

// Owns one iconv descriptor. A descriptor carries conversion state, so an
// owner is used by one thread at a time; each conversion starts from the
// initial state.
class IconvHandle {
public:
    IconvHandle() = default;
    // Opens a converter from charset `from` to charset `to` (iconv names);
    // isOpen() is false when iconv does not know one of the names.
    IconvHandle(const char* to, const char* from);
    ~IconvHandle();
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    IconvHandle(IconvHandle&& other) noexcept;
    IconvHandle& operator=(IconvHandle&& other) noexcept;

    bool isOpen() const { return cd_ != invalid(); }

    // Converts bytes of the source charset into UTF-8 (the handle must have
    // been opened with "UTF-8" as target). A byte that starts no valid
    // sequence, and a sequence cut off at the end, become U+FFFD; with
    // `euroAt80` a lone byte 0x80 becomes the euro sign, as in code page 936.
    std::string decodeToUtf8(std::string_view bytes, bool euroAt80 = false);

    // Converts valid UTF-8 (the handle's source must be "UTF-8") into the
    // target charset. A character the target has no form for becomes
    // `replacement`, which must already be in the target charset.
    std::string encodeFromUtf8(std::string_view utf8, std::string_view replacement);

private:
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
    void reset();

    iconv_t cd_ = invalid();
};

} // namespace tessaro::util
