#pragma once
// Which processes of a program run in the user's session, from a list of the
// machine's processes that the Win32 half reads. A browser counts as open
// while any of its processes runs there, with a window or without: a
// windowless one still writes its settings back from memory.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class ProcessPresence {
    none,        // no process of that name in the session
    shown,       // some process of that name shows a window
    background,  // processes run, none shows a window
};

struct ProcessRow {
    std::uint32_t id = 0;
    std::wstring name;                     // the image's file name, in the system's lower case
    std::optional<std::uint32_t> session;  // nothing when the system cannot say
};

// The ids of the rows named `name` (in lower case) in `session`, in the
// list's order. A row whose session is unknown is never taken for one of
// ours: it is neither counted nor ended.
std::vector<std::uint32_t> ProcessesInSession(std::span<const ProcessRow> rows, std::wstring_view name,
                                              std::uint32_t session);
