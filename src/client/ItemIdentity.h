#pragma once

#include <string>
#include <string_view>

namespace tessaro::client {

/// The item a deal link stands for, the same in the program and the service:
/// the shop's own item where the link names one, so that one item found on
/// several deal sites (each with its own link form) is one item.
///   item.jd.com/123.html, item.m.jd.com/product/123.html      -> "jd:123"
///   item.taobao.com/item.htm?id=123, detail.tmall.com/item.htm?id=123
///     (and their m. hosts; Taobao and Tmall share their ids)   -> "tb:123"
///   yangkeduo.com/goods.html?goods_id=123 (also mobile.)       -> "pdd:123"
/// Any other link is its own item: the link as given.
std::string itemKey(std::string_view link);

} // namespace tessaro::client
