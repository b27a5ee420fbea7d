#pragma once
// Text from the machine (names, descriptions, ids, paths: anything another
// program could have written) as quillmere-cli prints it for people. A line
// break in a name would forge entries and "id:" lines, an escape sequence
// would drive the terminal, a bidirectional control would show the text in
// another order than it is. No Windows header.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The characters that are never printed as they are: the C0 controls
// (U+0000-U+001F), DEL, the C1 controls (U+0080-U+009F) and the
// bidirectional embeddings, overrides and isolates (U+202A-U+202E,
// U+2066-U+2069).
bool IsHiddenControl(wchar_t c) noexcept;

// The text with each of those written as "\u" and four lower-case hex digits.
// Everything else stays as it is, backslashes and quotes included, so that an
// id without such characters reads exactly as it is written.
std::wstring ConsoleText(std::wstring_view text);

// What the ids given to "remove" name. An id names the entries whose id it
// is, as "scan --json" gives it, or whose id the text output shows as it
// (ConsoleText), so that an id copied from either names its entry.
struct ShownIdMatch {
    std::vector<std::size_t> entries;     // by index in the entry list, in its order, each once
    std::vector<std::wstring> notFound;   // ids that name no entry, in the order given, each once
    std::vector<std::wstring> ambiguous;  // ids that two different ids show as, each once: nothing is taken
};

// An id that one entry's id is and another's is shown as (a control
// character in one, its escape written out in the other) names neither: the
// text output cannot tell them apart, and the wrong one is not removed.
ShownIdMatch MatchShownIds(std::span<const std::wstring> entryIds, std::span<const std::wstring> wanted);
