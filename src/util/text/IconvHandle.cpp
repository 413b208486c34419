#include "util/text/IconvHandle.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace tessaro::util {

namespace {

constexpr std::string_view EuroSign = "\xE2\x82\xAC";

// Length of the UTF-8 sequence led by `lead`; the input of encodeFromUtf8 is
// valid UTF-8, so the lead byte alone decides it.
std::size_t utf8Length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    return 2;
}

// Runs iconv over the whole input. `onInvalid` is told the unconvertible
// input and returns how many bytes to skip; it appends its own replacement.
template <typename OnInvalid>
void convertAll(iconv_t cd, std::string_view input, std::string& out, OnInvalid onInvalid)
{
    // Most conversions here grow or shrink text by less than half.
    out.resize(input.size() + input.size() / 2 + 16);
    std::size_t used = 0;
    char* in = const_cast<char*>(input.data()); // iconv's signature; it does not write
    std::size_t inLeft = input.size();
    auto flushInto = [&](char** inPtr, std::size_t* inLeftPtr) {
        for (;;) {
            char* outPtr = out.data() + used;
            std::size_t outLeft = out.size() - used;
            const std::size_t rc = iconv(cd, inPtr, inLeftPtr, &outPtr, &outLeft);
            used = out.size() - outLeft;
            if (rc != static_cast<std::size_t>(-1))
                return 0;
            if (errno == E2BIG) {
                out.resize(out.size() * 2 + 16);
                continue;
            }
            return errno;
        }
    };
    while (inLeft > 0) {
        const int error = flushInto(&in, &inLeft);
        if (error == 0)
            break;
        // EILSEQ: an invalid or unmappable sequence; EINVAL: a sequence cut
        // off at the end of the input (treated the same way); anything else
        // cannot happen for a valid descriptor, but must not loop forever.
        out.resize(used);
        const std::size_t skip = onInvalid(std::string_view(in, inLeft), error == EINVAL);
        used = out.size();
        const std::size_t step = std::min(std::max<std::size_t>(skip, 1), inLeft);
        in += step;
        inLeft -= step;
        if (out.size() - used < 16)
            out.resize(out.size() * 2 + 16);
    }
    // Return a stateful target to its initial shift state.
    flushInto(nullptr, nullptr);
    out.resize(used);
}

} // namespace

IconvHandle::IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from))
{
}

IconvHandle::~IconvHandle()
{
    if (isOpen())
        iconv_close(cd_);
}

IconvHandle::IconvHandle(IconvHandle&& other) noexcept : cd_(std::exchange(other.cd_, invalid()))
{
}

IconvHandle& IconvHandle::operator=(IconvHandle&& other) noexcept
{
    if (this != &other) {
        if (isOpen())
            iconv_close(cd_);
        cd_ = std::exchange(other.cd_, invalid());
    }
    return *this;
}

void IconvHandle::reset()
{
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
}

std::string IconvHandle::decodeToUtf8(std::string_view bytes, bool euroAt80)
{
    std::string out;
    if (!isOpen() || bytes.empty())
        return out;
    reset();
    convertAll(cd_, bytes, out, [&out, euroAt80](std::string_view rest, bool cutOff) -> std::size_t {
        if (euroAt80 && !cutOff && static_cast<unsigned char>(rest.front()) == 0x80) {
            out += EuroSign;
            return 1;
        }
        out += ReplacementCharacter;
        // A cut-off sequence is the end of the input: one U+FFFD for all of it.
        return cutOff ? rest.size() : 1;
    });
    return out;
}

std::string IconvHandle::encodeFromUtf8(std::string_view utf8, std::string_view replacement)
{
    std::string out;
    if (!isOpen() || utf8.empty())
        return out;
    reset();
    convertAll(cd_, utf8, out, [&out, replacement](std::string_view rest, bool) -> std::size_t {
        out += replacement;
        return utf8Length(static_cast<unsigned char>(rest.front()));
    });
    return out;
}

} // namespace tessaro::util
