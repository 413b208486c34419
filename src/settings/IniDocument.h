#pragma once

#include "util/text/Bytes.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaro::settings {

/// An INI text as Windows-style profile readers and writers see it: section
/// headers "[name]", lines "key=value", everything else kept as it is.
/// Section and key names compare without regard to ASCII case. Lines that a
/// change does not touch keep their bytes, so a file written back differs
/// from the one read only in the keys set and in its line ends (CR LF).
class IniDocument {
public:
    enum class Encoding { Gb18030, Utf8 };

    explicit IniDocument(Encoding encoding = Encoding::Gb18030);

    /// Reads file bytes; lines may end in CR LF, LF or CR alone. A UTF-8
    /// byte-order mark at the start is skipped.
    static IniDocument parse(std::string_view bytes, Encoding encoding = Encoding::Gb18030);

    /// `bytes` without a leading UTF-8 byte-order mark.
    static std::string_view withoutByteOrderMark(std::string_view bytes);

    /// The value of the first `key` in the first section named `section`, as
    /// profile readers give it: blanks (spaces, tabs) at both ends removed,
    /// then one pair of enclosing single or double quotation marks. Nothing
    /// when the key is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    /// Every key and value of the section, in file order.
    std::vector<std::pair<std::string, std::string>> entries(std::string_view section) const;

    /// Sets a key, replacing its line or adding one after the section's last
    /// key; a missing section is added at the end. A value that a reader would
    /// change (blanks at an end, enclosing quotation marks) is written inside
    /// one more pair of double quotation marks, so it reads back unchanged.
    /// A line break in `value` would end the line; callers replace them first.
    void setValue(std::string_view section, std::string_view key, std::string_view value);

    /// The file bytes, every line ended by CR LF.
    util::Bytes serialize() const;

private:
    enum class LineType { Other, Section, Entry };
    struct Line {
        util::Bytes raw; // the line's bytes without its line end
        LineType type = LineType::Other;
        std::string name;            // section or key name (program text)
        std::size_t valueOffset = 0; // entries: where the value starts in raw
    };

    Line analyse(util::Bytes raw) const;
    std::string decode(std::string_view bytes) const;
    util::Bytes encode(std::string_view text) const;
    std::string readValue(const Line& line) const;

    Encoding encoding_;
    std::vector<Line> lines_;
};

} // namespace tessaro::settings
