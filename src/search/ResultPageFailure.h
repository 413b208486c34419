#pragma once

#include "util/http/HttpClient.h"

#include <string>

namespace tessaro::search {

/// Why a site's result page could not be read, as the user is told: the
/// request's own failure text ("711 发送请求失败!", "712 服务器未响应!",
/// "713 读取数据失败!" …) or the status line of an HTTP error reply
/// ("404 Not Found"); empty when the page arrived.
std::string resultPageFailure(const util::PageReply& reply);

} // namespace tessaro::search
