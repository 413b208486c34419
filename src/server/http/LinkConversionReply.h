#pragma once

#include "server/ServiceConfig.h"

#include <string>
#include <string_view>

namespace tessaro::server {

/// The reply to a conversion query: "<url>" + the converted link +
/// "</url>", and "<tkl>" + the shop password + "</tkl>" when one is
/// configured for the platform. The converted link is the platform's
/// template with "{url}" replaced by the percent-encoded `link`, or `link`
/// itself when the platform has none. "<" and ">" in a link are written as
/// "%3C" and "%3E", so the link cannot end its part early.
std::string linkConversionReply(const ServiceConfig& config, std::string_view link, std::string_view platformCode);

} // namespace tessaro::server
