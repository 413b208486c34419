/*
 * Holds an INI text as a list of lines, each keeping its raw bytes beside a parsed type, a decoded
 * name and a value offset. parse splits the bytes and analyse classifies each line; value and
 * entries scan the list in order and decode only what they return. setValue builds one newly
 * encoded line and replaces or inserts it, and serialize joins the raw bytes with CR LF, so lines
 * never touched keep their original bytes.
 */
#include "settings/IniDocument.h"

#include "util/text/AsciiText.h"
#include "util/text/Charset.h"

namespace tessaro::settings {

namespace {

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

// Needs the same mark at both ends and at least two characters: "a" in double quotes and an empty
// pair count, while a single quotation mark alone, or a value opened by one kind and closed by the
// other, does not.
bool enclosedInQuotes(std::string_view text)
{
    return text.size() >= 2 && isQuote(text.front()) && text.front() == text.back();
}

} // namespace

IniDocument::IniDocument(Encoding encoding) : encoding_(encoding)
{
}

std::string IniDocument::decode(std::string_view bytes) const
{
    return encoding_ == Encoding::Gb18030 ? util::fromGb18030(bytes) : util::sanitizeUtf8(bytes);
}

util::Bytes IniDocument::encode(std::string_view text) const
{
    return encoding_ == Encoding::Gb18030 ? util::toGb18030(text) : util::toUtf8Bytes(text);
}

// "=" (0x3D) is never part of a multi-byte character in GB18030 or UTF-8, so
// the first "=" of the raw bytes separates key and value. A GBK trailing byte
// can equal "]", so a section name is cut only after decoding.
IniDocument::Line IniDocument::analyse(util::Bytes raw) const
{
    Line line;
    line.raw = std::move(raw);
    std::string_view text = util::trim(line.raw, util::SpaceAndTab);
    // Checked after trimming, so an indented ";" or "#" line is a comment too; comments and blank
    // lines stay Other.
    if (text.empty() || text.front() == ';' || text.front() == '#')
        return line;
    if (text.front() == '[') {
        std::string decoded = decode(text.substr(1));
        auto close = decoded.find(']');
        // A "[" with no "]" leaves the line Other, so a broken header such as "[Set" neither opens
        // a section nor ends the one before it.
        if (close != std::string::npos) {
            line.type = LineType::Section;
            line.name = util::trim(std::string_view(decoded).substr(0, close), util::SpaceAndTab);
        }
        return line;
    }
    auto equals = line.raw.find('=');
    if (equals == util::Bytes::npos)
        return line;
    std::string key = decode(util::trim(std::string_view(line.raw).substr(0, equals), util::SpaceAndTab));
    // A line such as "=x" has no key and stays Other, so lookups never see it.
    if (key.empty())
        return line;
    line.type = LineType::Entry;
    line.name = std::move(key);
    // For raw "a = b" the "=" is at 2, so the value starts at 3 and readValue trims " b" to "b".
    line.valueOffset = equals + 1;
    return line;
}

std::string_view IniDocument::withoutByteOrderMark(std::string_view bytes)
{
    constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
    if (bytes.starts_with(Utf8Mark))
        bytes.remove_prefix(Utf8Mark.size());
    return bytes;
}

// CR never occurs inside a GB18030 or UTF-8 character, nor in a stored value
// (line breaks are stored as markers), so a lone CR ends a line as CR LF and
// LF do: files saved by old editors and other systems read alike.
IniDocument IniDocument::parse(std::string_view bytes, Encoding encoding)
{
    IniDocument document(encoding);
    bytes = withoutByteOrderMark(bytes);
    std::size_t start = 0;
    while (start < bytes.size()) {
        auto end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = bytes.size();
        document.lines_.push_back(document.analyse(util::Bytes(bytes.substr(start, end - start))));
        // A CR directly followed by LF counts as one line end: "a\r\n\r\nb" gives the lines "a",
        // "" and "b", and a final line end adds no empty line.
        if (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return document;
}

std::string IniDocument::readValue(const Line& line) const
{
    std::string text = decode(std::string_view(line.raw).substr(line.valueOffset));
    std::string_view value = util::trim(text, util::SpaceAndTab);
    // Blanks are trimmed before the quotes come off, so blanks inside the quotes survive: a raw
    // value of space, a, space inside double quotes reads back with both spaces.
    if (enclosedInQuotes(value))
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const
{
    bool inSection = false;
    for (const Line& line : lines_) {
        if (line.type == LineType::Section) {
            // Only the first section of that name is read, as profile readers do.
            if (inSection)
                return std::nullopt;
            // Lines before the first header belong to no section and are never read; once the
            // wanted section has been entered, the next header of any name ends the search.
            inSection = util::equalNoCase(line.name, section);
        } else if (inSection && line.type == LineType::Entry && util::equalNoCase(line.name, key)) {
            return readValue(line);
        }
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> IniDocument::entries(std::string_view section) const
{
    std::vector<std::pair<std::string, std::string>> found;
    bool inSection = false;
    for (const Line& line : lines_) {
        if (line.type == LineType::Section) {
            // Same first-section rule as value(); a key repeated in the section is listed once for
            // each occurrence.
            if (inSection)
                break;
            inSection = util::equalNoCase(line.name, section);
        } else if (inSection && line.type == LineType::Entry) {
            found.emplace_back(line.name, readValue(line));
        }
    }
    return found;
}

void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    std::string text(key);
    text += '=';
    // Quoted when reading it back would otherwise lose its end blanks or its quotes.
    if (util::trim(value, util::SpaceAndTab).size() != value.size() || enclosedInQuotes(value)) {
        text += '"';
        text += value;
        text += '"';
    } else {
        text += value;
    }
    Line entry;
    entry.raw = encode(text);
    entry.type = LineType::Entry;
    entry.name = key;
    entry.valueOffset = entry.raw.find('=') + 1;

    std::size_t sectionLine = lines_.size();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        // Only the first section of that name is searched, since value() reads only that one.
        if (lines_[i].type == LineType::Section && util::equalNoCase(lines_[i].name, section)) {
            sectionLine = i;
            break;
        }
    }
    if (sectionLine == lines_.size()) {
        Line header;
        header.raw = encode("[" + std::string(section) + "]");
        header.type = LineType::Section;
        header.name = section;
        lines_.push_back(std::move(header));
        lines_.push_back(std::move(entry));
        return;
    }
    // insertAt starts right after the header, so an empty section gets the key as its first line;
    // it then moves past each entry, so comments or blanks after the section's last key stay below
    // the new line.
    std::size_t insertAt = sectionLine + 1;
    for (std::size_t i = sectionLine + 1; i < lines_.size(); ++i) {
        if (lines_[i].type == LineType::Section)
            break;
        if (lines_[i].type != LineType::Entry)
            continue;
        if (util::equalNoCase(lines_[i].name, key)) {
            // The line keeps its place; a later duplicate of the key stays too, but value() never
            // reaches it.
            lines_[i] = std::move(entry);
            return;
        }
        insertAt = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
}

util::Bytes IniDocument::serialize() const
{
    std::size_t size = 0;
    for (const Line& line : lines_)
        size += line.raw.size() + 2;
    util::Bytes bytes;
    bytes.reserve(size);
    for (const Line& line : lines_) {
        bytes += line.raw;
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace tessaro::settings
