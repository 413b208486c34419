#include "util/http/CurlHandles.h"

namespace tessaro::util {

bool curlReady()
{
    // A function-local static is initialised exactly once even when several
    // threads make their first request at the same moment. The library stays
    // initialised until the process ends.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

} // namespace tessaro::util
