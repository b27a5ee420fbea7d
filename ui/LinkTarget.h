#pragma once
// Which targets a window's link may open at all. A link is handed to another
// program (the user's browser or mail program) by scheme; a target of any
// other kind (a file, a program, a shell folder, a protocol some software
// registered for itself) is never opened. No Windows header.

#include <string_view>

// Whether the target is a web address ("http:", "https:") or a mail address
// ("mailto:"), scheme in any letter case, with something after the scheme and
// no control character (U+0000-U+001F, U+007F, U+0080-U+009F) anywhere.
bool IsOpenableLink(std::wstring_view target);
