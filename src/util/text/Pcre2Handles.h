/*
 * Wraps each PCRE2 object kind in a move-only std::unique_ptr alias whose deleter calls the
 * matching pcre2_*_free function, so an owner leaving scope frees its object.
 */
#pragma once

#ifndef PCRE2_CODE_UNIT_WIDTH
// pcre2.h needs a code unit width before it is included; 8 makes code units bytes, so UTF-8
// strings pass straight in, and a width defined earlier is kept.
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include <memory>

// Move-only owners for the PCRE2 objects RegexMatcher uses.
namespace tessaro::util {

struct Pcre2CodeFree {
    void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
struct Pcre2MatchDataFree {
    void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};
struct Pcre2MatchContextFree {
    void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};
struct Pcre2CompileContextFree {
    void operator()(pcre2_compile_context* p) const { pcre2_compile_context_free(p); }
};
struct Pcre2JitStackFree {
    void operator()(pcre2_jit_stack* p) const { pcre2_jit_stack_free(p); }
};

using Pcre2Code = std::unique_ptr<pcre2_code, Pcre2CodeFree>;
using Pcre2MatchData = std::unique_ptr<pcre2_match_data, Pcre2MatchDataFree>;
using Pcre2MatchContext = std::unique_ptr<pcre2_match_context, Pcre2MatchContextFree>;
using Pcre2CompileContext = std::unique_ptr<pcre2_compile_context, Pcre2CompileContextFree>;
using Pcre2JitStack = std::unique_ptr<pcre2_jit_stack, Pcre2JitStackFree>;

} // namespace tessaro::util
