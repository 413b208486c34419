#include "server/store/StoreSql.h"

namespace tessaro::server::sql {

std::string numberedParameters(std::string_view statement)
{
    std::string numbered;
    numbered.reserve(statement.size() + 32);
    int next = 1;
    for (const char c : statement) {
        if (c == '?')
            numbered += "$" + std::to_string(next++);
        else
            numbered += c;
    }
    return numbered;
}

} // namespace tessaro::server::sql
