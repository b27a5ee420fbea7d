#pragma once
// The text a link label shows for its target: a web address without its path
// or query, so that a long address fits the label. Short texts and texts with
// neither "/" nor "?" past their start (an e-mail address, a bare host) stay
// whole. No Windows header.

#include <string>
#include <string_view>

// Cuts the text before the first "/" or "?" found from its 10th character on;
// a text shorter than 10 characters, or one with neither there, comes back
// whole. The first nine characters are never looked at: they hold the scheme
// and its two slashes ("https://").
std::wstring ShortenLinkText(std::wstring_view text);
