/*
 * Filters a process list by exact, case-sensitive name and session.
 */
#include "system/ProcessRules.h"

std::vector<std::uint32_t> ProcessesInSession(std::span<const ProcessRow> rows, std::wstring_view name,
                                              std::uint32_t session) {
    std::vector<std::uint32_t> ids;
    for (const ProcessRow& row : rows) {
        // An empty optional equals no number, so unknown sessions drop out.
        if (row.name == name && row.session == session) ids.push_back(row.id);
    }
    return ids;
}
