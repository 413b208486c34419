#include "util/text/RegexMatcher.h"

#include "util/text/Charset.h"
#include "util/text/Pcre2Handles.h"
#include "util/text/TextCutting.h"

#include <cstdint>

namespace tessaro::util {

namespace {


// Bounds for one match attempt. A scraper pattern over a 300 KB page stays
// far below them (a group repeated over a whole page included); a pattern
// that backtracks catastrophically hits them and ends the run within a
// fraction of a second.
constexpr std::uint32_t MatchLimit = 5'000'000;
constexpr std::uint32_t DepthLimit = 1'000'000;
constexpr std::uint32_t HeapLimitKiB = 128 * 1024;
// JIT code keeps its backtracking state on a stack of its own; the default
// 32 KiB is too small for a group repeated over a page. The memory is
// reserved, not used, until a match needs it.
constexpr std::size_t JitStackStart = 32 * 1024;
constexpr std::size_t JitStackMax = 16 * 1024 * 1024;

// The JIT stack of the calling thread, made at its first match. A match
// context may be shared by copies of a matcher on different threads, so the
// stack is chosen per call rather than fixed in the context. Null (no memory)
// makes PCRE2 use its small built-in stack.
pcre2_jit_stack* threadJitStack(void*)
{
    thread_local Pcre2JitStack stack(pcre2_jit_stack_create(JitStackStart, JitStackMax, nullptr));
    return stack.get();
}


PCRE2_SPTR codeUnits(std::string_view text)
{
    return reinterpret_cast<PCRE2_SPTR>(text.data());
}

} // namespace

struct RegexMatcher::Compiled {
    std::string pattern; // after "#引号" expansion
    std::uint32_t options = 0;
    Pcre2Code code;
    // Read-only once set up, so copies of a matcher may share it.
    Pcre2MatchContext context;
    bool utf = false;

    static std::shared_ptr<const Compiled> compile(std::string pattern, std::uint32_t options)
    {
        Pcre2CompileContext compileContext(pcre2_compile_context_create(nullptr));
        if (!compileContext)
            return nullptr;
        // Pages come with CR LF as often as with LF: a dot matches neither,
        // and in multi-line mode ^ and $ work at either kind of line end.
        pcre2_set_newline(compileContext.get(), PCRE2_NEWLINE_ANYCRLF);

        int errorCode = 0;
        PCRE2_SIZE errorOffset = 0;
        Pcre2Code code(pcre2_compile(codeUnits(pattern), pattern.size(), options, &errorCode, &errorOffset,
                                     compileContext.get()));
        if (!code)
            return nullptr;
        // Without JIT support (or with JIT memory denied) the interpreter runs.
        pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);

        Pcre2MatchContext context(pcre2_match_context_create(nullptr));
        if (!context)
            return nullptr;
        pcre2_set_match_limit(context.get(), MatchLimit);
        pcre2_set_depth_limit(context.get(), DepthLimit);
        pcre2_set_heap_limit(context.get(), HeapLimitKiB);
        pcre2_jit_stack_assign(context.get(), threadJitStack, nullptr);

        auto compiled = std::make_shared<Compiled>();
        compiled->pattern = std::move(pattern);
        compiled->options = options;
        compiled->code = std::move(code);
        compiled->context = std::move(context);
        compiled->utf = (options & PCRE2_UTF) != 0;
        return compiled;
    }

    // One match attempt; the subject has been checked (or made) valid
    // UTF-8 in UTF mode. A JIT run whose stack runs out is repeated by the
    // interpreter, which keeps its frames on the heap.
    int match(std::string_view subject, std::size_t offset, std::uint32_t options, pcre2_match_data* data) const
    {
        const std::uint32_t checked = utf ? PCRE2_NO_UTF_CHECK : 0;
        int rc = pcre2_match(code.get(), codeUnits(subject), subject.size(), offset, options | checked, data,
                             context.get());
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
            rc = pcre2_match(code.get(), codeUnits(subject), subject.size(), offset, options | checked | PCRE2_NO_JIT,
                             data, context.get());
        return rc;
    }
};

RegexMatcher::RegexMatcher() = default;
RegexMatcher::~RegexMatcher() = default;
RegexMatcher::RegexMatcher(const RegexMatcher&) = default;
RegexMatcher& RegexMatcher::operator=(const RegexMatcher&) = default;
RegexMatcher::RegexMatcher(RegexMatcher&&) noexcept = default;
RegexMatcher& RegexMatcher::operator=(RegexMatcher&&) noexcept = default;

void RegexMatcher::setByteMode(bool on)
{
    byteMode_ = on;
}

bool RegexMatcher::execute(std::string_view pattern, std::string_view subject, bool caseSensitive, bool multiLine,
                           bool global, bool quoteMarker)
{
    pattern_ = std::string(pattern);
    matches_.clear();
    subject_.clear();
    global_ = global;

    std::string expanded = quoteMarker ? expandQuoteMarker(pattern) : std::string(pattern);
    std::uint32_t options = 0;
    if (!byteMode_) {
        // \C could split a character and leave a match that is not text.
        options |= PCRE2_UTF | PCRE2_NEVER_BACKSLASH_C;
    }
    if (!caseSensitive)
        options |= PCRE2_CASELESS;
    if (multiLine)
        options |= PCRE2_MULTILINE;

    // Scrapers run one pattern over many entries: compile it once.
    if (!compiled_ || compiled_->options != options || compiled_->pattern != expanded)
        compiled_ = Compiled::compile(std::move(expanded), options);
    if (!compiled_)
        return false;

    // PCRE2 must never see invalid UTF-8 in UTF mode; broken bytes become U+FFFD.
    if (byteMode_ || isValidUtf8(subject))
        subject_ = std::string(subject);
    else
        subject_ = sanitizeUtf8(subject);

    Pcre2MatchData data(pcre2_match_data_create_from_pattern(compiled_->code.get(), nullptr));
    if (!data)
        return false;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    const std::uint32_t pairs = pcre2_get_ovector_count(data.get());
    const std::size_t length = subject_.size();

    std::size_t offset = 0;
    std::uint32_t retryOptions = 0;
    for (;;) {
        const int rc = compiled_->match(subject_, offset, retryOptions, data.get());
        if (rc == PCRE2_ERROR_NOMATCH && retryOptions != 0) {
            // No non-empty match where the empty one was: step one
            // character on (a CR LF pair counts as one) and search again.
            retryOptions = 0;
            if (offset >= length)
                break;
            if (subject_[offset] == '\r' && offset + 1 < length && subject_[offset + 1] == '\n') {
                offset += 2;
            } else {
                ++offset;
                if (!byteMode_) {
                    while (offset < length && (static_cast<unsigned char>(subject_[offset]) & 0xC0) == 0x80)
                        ++offset;
                }
            }
            continue;
        }
        // No match, or a limit was hit: keep what was found so far.
        if (rc < 0)
            break;

        Match match;
        match.offsets.reserve(2 * pairs);
        for (std::uint32_t k = 0; k < 2 * pairs; ++k) {
            match.offsets.push_back(ovector[k] == PCRE2_UNSET ? -1 : static_cast<std::ptrdiff_t>(ovector[k]));
        }
        matches_.push_back(std::move(match));

        const std::size_t start = ovector[0];
        const std::size_t end = ovector[1];
        // \K inside a lookahead can put the end before the start; there is
        // no sound place to go on from.
        if (!global || end < start)
            break;
        offset = end;
        // After an empty match, first look for a non-empty one at the same
        // place, as Perl does.
        retryOptions = (start == end) ? (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : 0;
    }
    return true;
}

int RegexMatcher::matchCount() const
{
    return static_cast<int>(matches_.size());
}

std::string RegexMatcher::matchText(int i) const
{
    return subMatchText(i, 0);
}

std::string RegexMatcher::subMatchText(int i, int j) const
{
    if (i < 1 || i > matchCount() || j < 0)
        return {};
    const std::vector<std::ptrdiff_t>& offsets = matches_[static_cast<std::size_t>(i - 1)].offsets;
    const auto index = static_cast<std::size_t>(j) * 2;
    if (index + 1 >= offsets.size())
        return {};
    const std::ptrdiff_t start = offsets[index];
    const std::ptrdiff_t end = offsets[index + 1];
    if (start < 0 || end < start)
        return {};
    return subject_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

int RegexMatcher::subMatchCount() const
{
    if (matches_.empty())
        return 0;
    return static_cast<int>(matches_.front().offsets.size() / 2) - 1;
}

std::string RegexMatcher::replaceMatches(std::string_view replacement) const
{
    if (!compiled_ || matches_.empty())
        return subject_;
    const std::string usable = compiled_->utf ? sanitizeUtf8(replacement) : std::string(replacement);
    std::uint32_t options = PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
    if (global_)
        options |= PCRE2_SUBSTITUTE_GLOBAL;
    if (compiled_->utf)
        options |= PCRE2_NO_UTF_CHECK;

    std::string out(subject_.size() + usable.size() * matches_.size() + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        PCRE2_SIZE outLength = out.size();
        const int rc = pcre2_substitute(compiled_->code.get(), codeUnits(subject_), subject_.size(), 0, options,
                                        nullptr, compiled_->context.get(), codeUnits(usable), usable.size(),
                                        reinterpret_cast<PCRE2_UCHAR*>(out.data()), &outLength);
        if (rc >= 0) {
            out.resize(outLength);
            return out;
        }
        if (rc != PCRE2_ERROR_NOMEMORY)
            break;
        // outLength now holds the size needed (with its terminating zero).
        out.resize(outLength);
    }
    return subject_;
}

std::string RegexMatcher::currentPattern() const
{
    return pattern_;
}

} // namespace tessaro::util
