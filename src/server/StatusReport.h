#pragma once

#include "server/store/ServiceStore.h"

#include <string>

namespace tessaro::server {

/// The status of a store as JSON text (one object, ending in a line break):
/// the database as it may be shown, its backend and schema version, the
/// counts, and every site's health with its times in milliseconds since the
/// Unix epoch. A part the store could not give is reported as an error
/// member in its place.
std::string storeStatusJson(ServiceStore& store, const std::string& databaseShown);

} // namespace tessaro::server
