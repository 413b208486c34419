#pragma once

#include <string>
#include <string_view>

namespace tessaro::client {

/// The fields of the update service's reply, each the text between its two
/// tags, empty when a tag is missing.
struct UpdateReply {
    std::string version;         ///< <版本>: the newest version, a decimal number such as 1.1
    std::string releaseNotes;    ///< <更新说明>: shown in the offer
    std::string downloadAddress; ///< <地址>: the new version, or a web page about it
    std::string fileName;        ///< <名字>: the name the download is saved under
    std::string startPage;       ///< <首页网址>: a page to show over the card area
    std::string message;         ///< <弹出内容>: a message for the user
};

/// Cuts the six fields out of the reply text.
UpdateReply parseUpdateReply(std::string_view text);

/// A version text read as a decimal number: the number at its start
/// ("1.10" is 1.1); 0 for an empty or non-numeric text.
double versionNumber(std::string_view text);

/// Whether `offered` is a newer version than `current`: their numbers differ
/// by more than 0.0000001.
bool isNewerVersion(std::string_view offered, std::string_view current);

} // namespace tessaro::client
