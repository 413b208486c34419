/*
 * Reads the operator's release manifest into an update reply, and renders that reply as the tagged
 * page the update check returns. loadReleaseManifest parses the file as UTF-8 INI text and takes
 * six keys from one section; updateCheckReply then places the six fields between their tags in a
 * fixed order.
 */
#include "server/http/ReleaseManifest.h"

#include "settings/IniDocument.h"

#include <fstream>
#include <iterator>

namespace tessaro::server {

namespace {

constexpr std::string_view Section = "Release";
// A manifest is a few lines; anything much larger is not one.
constexpr std::streamsize MaxManifestBytes = 64 * 1024;

// Replaces each backslash followed by the letter n with CR LF and skips both bytes; a trailing
// backslash, or one before another letter, is copied unchanged.
std::string withLineBreaks(std::string text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += "\r\n";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

client::UpdateReply loadReleaseManifest(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields a reply with every field at its default, and a missing
    // key reads as an empty string.
    if (!in)
        return {};
    // A longer file is not refused: only its first 64 KiB are parsed, and gcount shrinks the
    // buffer to the bytes actually read.
    std::string bytes(static_cast<std::size_t>(MaxManifestBytes), '\0');
    in.read(bytes.data(), MaxManifestBytes);
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    const settings::IniDocument ini = settings::IniDocument::parse(bytes, settings::IniDocument::Encoding::Utf8);
    const auto value = [&ini](std::string_view key) { return ini.value(Section, key).value_or(""); };
    return client::UpdateReply{
        .version = value("Version"),
        .releaseNotes = withLineBreaks(value("Notes")),
        .downloadAddress = value("Address"),
        .fileName = value("FileName"),
        .startPage = value("StartPage"),
        .message = withLineBreaks(value("Message")),
    };
}

std::string updateCheckReply(const client::UpdateReply& release)
{
    return "<html><head><meta charset=\"utf-8\"></head><body>"
           "<版本>"
         + release.version
         + "</版本>"
           "<更新说明>"
         + release.releaseNotes
         + "</更新说明>"
           "<地址>"
         + release.downloadAddress
         + "</地址>"
           "<名字>"
         + release.fileName
         + "</名字>"
           "<首页网址>"
         + release.startPage
         + "</首页网址>"
           "<弹出内容>"
         + release.message
         + "</弹出内容>"
           "</body></html>";
}

} // namespace tessaro::server
