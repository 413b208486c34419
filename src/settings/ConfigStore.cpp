#include "settings/ConfigStore.h"

#include "platform/AtomicFile.h"
#include "platform/DataDirectory.h"
#include "settings/IniDocument.h"
#include "util/text/AsciiText.h"
#include "util/text/Charset.h"
#include "util/text/TextCutting.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tessaro::settings {

namespace {

constexpr std::string_view LoadMode = "读";
constexpr std::string_view MainLineBreak = "#主换行符#";
constexpr std::string_view CellLineBreak = "#子换行符#";
constexpr std::string_view FieldSeparator = "|-|";
constexpr std::string_view Ticked = "真";
constexpr std::string_view Unticked = "假";
constexpr std::string_view CrLf = "\r\n";
constexpr std::string_view FullWidthBlank = "\u3000";
// Appended to the name of a file that is kept aside because nothing could be
// read from it.
constexpr std::string_view UnreadableSuffix = ".unreadable";

// The kinds in the order they are handled; a control's kind is the first
// whose word occurs in its name.
enum class StoredKind { EditBox, ComboBox, CheckBox, RadioButton, ReportList };
constexpr std::array<std::pair<StoredKind, std::string_view>, 5> KindWords{{
    {StoredKind::EditBox, "编辑框"},
    {StoredKind::ComboBox, "组合框"},
    {StoredKind::CheckBox, "选择框"},
    {StoredKind::RadioButton, "单选框"},
    {StoredKind::ReportList, "超级列表框"},
}};

std::optional<StoredKind> storedKind(std::string_view name)
{
    for (const auto& [kind, word] : KindWords) {
        if (name.find(word) != std::string_view::npos)
            return kind;
    }
    return std::nullopt;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (auto hit = text.find(from); hit != std::string_view::npos; hit = text.find(from, start)) {
        result.append(text, start, hit - start);
        result += to;
        start = hit + from.size();
    }
    result.append(text, start);
    return result;
}

// A stored value must stay on one line. Besides CR LF, a lone CR or LF (text
// from the clipboard or a multi-line widget) would end the line early and let
// the rest be read as keys of its own, so it becomes the marker too; it loads
// back as CR LF.
std::string markLineBreaks(std::string_view text, std::string_view marker)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            result += marker;
            ++i;
        } else if (text[i] == '\r' || text[i] == '\n') {
            result += marker;
        } else {
            result += text[i];
        }
    }
    return result;
}

// The leading whole number of a text (blanks, a sign, digits), 0 when there
// is none; out-of-range numbers are clamped.
int toInteger(std::string_view text)
{
    const std::int64_t value = util::leadingInteger(util::trim(text, util::SpaceAndTab));
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

std::string reportListValue(const std::vector<controls::ReportRow>& rows)
{
    std::string value;
    for (const controls::ReportRow& row : rows) {
        value += std::to_string(row.stateImage);
        value += FieldSeparator;
        for (const std::string& cell : row.cells) {
            value += markLineBreaks(cell, CellLineBreak);
            value += FieldSeparator;
        }
        value += MainLineBreak;
    }
    return value;
}

void appendStoredRows(controls::ControlState& state, const std::string& name, std::string_view value)
{
    std::string text = replaceAll(value, MainLineBreak, CrLf);
    for (const std::string& line : util::splitText(text, CrLf)) {
        std::vector<std::string> fields = util::splitText(line, FieldSeparator);
        if (fields.empty())
            continue;
        controls::ReportRow row;
        row.stateImage = toInteger(fields.front());
        for (std::size_t k = 1; k < fields.size(); ++k)
            row.cells.push_back(replaceAll(fields[k], CellLineBreak, CrLf));
        state.appendRow(name, row);
    }
}

void loadControl(controls::ControlState& state, StoredKind kind, const std::string& name,
                 const std::optional<std::string>& value)
{
    switch (kind) {
    case StoredKind::EditBox:
        state.setText(name, value ? util::trim(replaceAll(*value, MainLineBreak, CrLf), util::SpaceAndIdeographic)
                                  : std::string_view());
        break;
    case StoredKind::ComboBox:
        state.setSelection(name, value ? toInteger(*value) : 0);
        break;
    case StoredKind::CheckBox:
    case StoredKind::RadioButton:
        // Anything but the two words (a missing key, a hand-edited "1")
        // leaves the box as it is.
        if (value == Ticked)
            state.setChecked(name, true);
        else if (value == Unticked)
            state.setChecked(name, false);
        break;
    case StoredKind::ReportList:
        if (value)
            appendStoredRows(state, name, *value);
        break;
    }
}

std::string savedValue(const controls::ControlState& state, StoredKind kind, const std::string& name)
{
    switch (kind) {
    case StoredKind::EditBox:
        return markLineBreaks(util::trim(state.text(name), util::SpaceAndIdeographic), MainLineBreak);
    case StoredKind::ComboBox:
        return std::to_string(state.selection(name));
    case StoredKind::CheckBox:
    case StoredKind::RadioButton:
        return std::string(state.isChecked(name) ? Ticked : Unticked);
    case StoredKind::ReportList:
        return reportListValue(state.rows(name));
    }
    return {};
}

struct StoredControl {
    StoredKind kind;
    std::string name;
};

// The stored controls, kind by kind and within a kind in control order.
std::vector<StoredControl> collectControls(const controls::ControlState& state, std::string_view exclusions)
{
    std::vector<StoredControl> collected;
    const std::vector<std::string> names = state.controlNames();
    for (const auto& [kind, word] : KindWords) {
        (void)word;
        for (const std::string& name : names) {
            if (!exclusions.empty() && exclusions.find("[" + name + "]") != std::string_view::npos)
                continue;
            if (storedKind(name) == kind)
                collected.push_back({kind, name});
        }
    }
    return collected;
}

enum class ReadResult { Read, Missing, Failed };

ReadResult readFile(const std::filesystem::path& path, std::string& bytes)
{
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return ReadResult::Missing;
    if (ec || !std::filesystem::is_regular_file(status))
        return ReadResult::Failed;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ReadResult::Failed;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.bad() ? ReadResult::Failed : ReadResult::Read;
}

bool holdsAnyControl(const IniDocument& document, const std::vector<StoredControl>& controls)
{
    for (const StoredControl& control : controls) {
        if (document.value(ConfigStore::Section, control.name))
            return true;
    }
    return false;
}

struct StoredDocument {
    IniDocument document;
    bool holdsControls = false;
};

// Config.data is GB18030. A file that another tool wrote as UTF-8 is valid
// UTF-8 in which, read as GB18030, no stored control is found (the keys are
// Chinese, so their UTF-8 bytes read as other characters); it is read as
// UTF-8 instead. Its text is taken into GB18030 first, so a later save
// writes the whole file in the program's encoding rather than adding a
// second copy of every key.
StoredDocument readStoredDocument(std::string_view bytes, const std::vector<StoredControl>& controls)
{
    bytes = IniDocument::withoutByteOrderMark(bytes);
    StoredDocument stored{IniDocument::parse(bytes, IniDocument::Encoding::Gb18030)};
    stored.holdsControls = holdsAnyControl(stored.document, controls);
    if (stored.holdsControls || !util::isValidUtf8(bytes))
        return stored;
    IniDocument asUtf8 = IniDocument::parse(util::toGb18030(bytes), IniDocument::Encoding::Gb18030);
    if (holdsAnyControl(asUtf8, controls))
        return {std::move(asUtf8), true};
    return stored;
}

// The first free name of "Config.data.unreadable", "Config.data.unreadable-2" …
// taken by renaming without ever replacing a file already there.
std::optional<std::filesystem::path> moveAsideWithoutReplacing(const std::filesystem::path& file)
{
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::filesystem::path aside = file;
        aside += UnreadableSuffix;
        if (attempt > 1)
            aside += "-" + std::to_string(attempt);
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno == EEXIST)
            continue;
        // A file system without the no-replace rename: a second link, made
        // only where no file is, then the first one goes.
        if (errno != EINVAL && errno != ENOSYS)
            return std::nullopt;
        if (::link(file.c_str(), aside.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        ::unlink(file.c_str());
        return aside;
    }
    return std::nullopt;
}

// Files no save of this process may write (see keepUnwritten).
std::mutex heldFilesLock;
std::set<std::filesystem::path>& heldFiles()
{
    static std::set<std::filesystem::path> files;
    return files;
}

std::filesystem::path heldKey(const std::filesystem::path& file)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    return (ec ? file : absolute).lexically_normal();
}

bool isHeld(const std::filesystem::path& file)
{
    std::lock_guard lock(heldFilesLock);
    return heldFiles().count(heldKey(file)) > 0;
}

} // namespace

ConfigStore::ConfigStore(std::filesystem::path filePath, FileWriter writer)
    : filePath_(filePath.empty() ? platform::dataDirectory() / "Config.data" : std::move(filePath))
    // Config.data holds push keys: readable by its owner alone.
    , writer_(writer ? std::move(writer) : FileWriter([](const std::filesystem::path& path, std::string_view bytes) {
        return platform::writeFileAtomically(path, bytes, 0600);
    }))
{
}

bool ConfigStore::fileExists() const
{
    std::error_code ec;
    return std::filesystem::exists(filePath_, ec);
}

ConfigStore::LoadResult ConfigStore::load(controls::ControlState& state, std::string_view exclusions,
                                          bool evenWhenUnreadable) const
{
    std::string bytes;
    switch (readFile(filePath_, bytes)) {
    case ReadResult::Missing:
        return LoadResult::Missing;
    case ReadResult::Failed:
        return LoadResult::Failed;
    case ReadResult::Read:
        break;
    }
    const std::vector<StoredControl> controls = collectControls(state, exclusions);
    const StoredDocument stored = readStoredDocument(bytes, controls);
    if (!stored.holdsControls && !evenWhenUnreadable)
        return LoadResult::Unreadable;
    for (const StoredControl& control : controls)
        loadControl(state, control.kind, control.name, stored.document.value(Section, control.name));
    return stored.holdsControls ? LoadResult::Loaded : LoadResult::Unreadable;
}

void ConfigStore::keepUnwritten() const
{
    std::lock_guard lock(heldFilesLock);
    heldFiles().insert(heldKey(filePath_));
}

std::optional<std::filesystem::path> ConfigStore::moveAside() const
{
    return moveAsideWithoutReplacing(filePath_);
}

bool ConfigStore::persistControls(controls::ControlState& state, std::string_view mode,
                                  std::string_view exclusions) const
{
    if (mode == LoadMode)
        return load(state, exclusions, true) != LoadResult::Failed;

    if (isHeld(filePath_))
        return false;
    std::string bytes;
    if (readFile(filePath_, bytes) == ReadResult::Failed)
        return false;
    const std::vector<StoredControl> controls = collectControls(state, exclusions);
    IniDocument document = readStoredDocument(bytes, controls).document;
    bytes.clear();
    for (const StoredControl& control : controls)
        document.setValue(Section, control.name, savedValue(state, control.kind, control.name));
    return writer_(filePath_, document.serialize());
}

bool persistControls(controls::ControlState& state, std::string_view mode, std::string_view exclusions,
                     const std::filesystem::path& filePath)
{
    return ConfigStore(filePath).persistControls(state, mode, exclusions);
}

} // namespace tessaro::settings
