#include "server/store/StoreSql.h"

namespace tessaro::server::sql {

namespace {

template <typename Columns>
std::string joined(const Columns& names)
{
    std::string text;
    for (std::string_view name : names) {
        if (!text.empty())
            text += ", ";
        text += name;
    }
    return text;
}

std::string dealMemberColumns()
{
    std::string text;
    for (const DealColumn& column : DealMembers)
        text += ", " + std::string(column.name);
    return text;
}

// "?, ?, …": `count` parameters.
std::string parameters(std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += i == 0 ? "?" : ", ?";
    return text;
}

} // namespace

const std::string& dealColumns()
{
    static const std::string columns = "id, deal_key, first_seen" + dealMemberColumns();
    return columns;
}

const std::string& insertDeal()
{
    static const std::string statement = "INSERT INTO deals (deal_key, first_seen" + dealMemberColumns() + ") VALUES ("
                                       + parameters(2 + DealMembers.size()) + ") ON CONFLICT (deal_key) DO NOTHING";
    return statement;
}

const std::string& ruleColumns()
{
    static const std::string columns = "machine_id, position, " + joined(RuleCellColumns) + ", pushable";
    return columns;
}

const std::string& insertRule()
{
    static const std::string statement =
        "INSERT INTO rules (" + ruleColumns() + ") VALUES (" + parameters(3 + RuleCellColumns.size()) + ")";
    return statement;
}

std::string priceHistoriesOf(std::size_t items)
{
    return "SELECT item, seen, price, site FROM prices WHERE seen >= ? AND item IN (" + parameters(items)
         + ") ORDER BY item, seen, site";
}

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
