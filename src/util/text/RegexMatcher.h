#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::util {

/// Regular expressions with Perl syntax on PCRE2, in UTF mode over program
/// text (\w, \d and \s stay ASCII classes). A dot matches no line break, and
/// CR, LF and CR LF all count as line breaks for ^ and $. Groups count from 1
/// by their opening bracket. One object belongs to the thread that made it. The compiled pattern
/// is kept and reused while the pattern and switches stay the same, so a
/// scraper running one pattern over many entries compiles it once. Matching
/// runs under match and depth limits (and JIT where available), so a hostile
/// subject ends the run instead of hanging the worker.
class RegexMatcher {
public:
    RegexMatcher();
    ~RegexMatcher();
    // A copy shares the compiled pattern and holds the same matches.
    RegexMatcher(const RegexMatcher&);
    RegexMatcher& operator=(const RegexMatcher&);
    RegexMatcher(RegexMatcher&&) noexcept;
    RegexMatcher& operator=(RegexMatcher&&) noexcept;

    /// Compiles `pattern` (after replacing each "#引号" by a double quote when
    /// `quoteMarker`) and runs it over `subject`, keeping every match (only the
    /// first without `global`). Case is ignored unless `caseSensitive`; with
    /// `multiLine`, ^ and $ also match at line breaks. Returns true when a
    /// match collection was produced (an empty one too), false when the pattern
    /// could not be compiled. A run that hits the match or depth limit keeps
    /// the matches found before it.
    bool execute(std::string_view pattern, std::string_view subject, bool caseSensitive = false, bool multiLine = true,
                 bool global = true, bool quoteMarker = false);

    /// Treat subjects (and patterns) as raw bytes instead of UTF-8 text, for
    /// searching undecoded bodies. Off by default.
    void setByteMode(bool on);

    int matchCount() const;
    /// Text of match i, counted from 1; empty when out of range.
    std::string matchText(int i) const;
    /// Text of capture group j of match i, both from 1; empty when the group
    /// took no part or either is out of range.
    std::string subMatchText(int i, int j) const;
    /// Number of capture groups of the first match (0 when none).
    int subMatchCount() const;
    /// The last subject with every match replaced by `replacement` (only the
    /// first when the last execute was not global; PCRE2 substitution syntax:
    /// $1, ${name}, $$). The subject unchanged when the replacement names a
    /// group the pattern lacks or is otherwise unusable.
    std::string replaceMatches(std::string_view replacement) const;
    /// The pattern of the last execute, or empty text.
    std::string currentPattern() const;
    /// Does nothing; kept as the component's no-op operation.
    void noOperation() const {}

private:
    struct Compiled;
    struct Match {
        // offsets into subject_; npos-like (-1) for an unset group
        std::vector<std::ptrdiff_t> offsets; // pairs: start, end for group 0..n
    };
    std::shared_ptr<const Compiled> compiled_;
    std::string pattern_;
    std::string subject_;
    std::vector<Match> matches_;
    bool byteMode_ = false;
    bool global_ = true; // of the last execute, for replaceMatches
};

} // namespace tessaro::util
