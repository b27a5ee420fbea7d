/*
 * Shortens a link's visible text with one forward search from a fixed position.
 */
#include "ui/LinkText.h"

namespace {
// The 10th character, counted from 1.
constexpr std::size_t kFirstExamined = 9;
}  // namespace

std::wstring ShortenLinkText(std::wstring_view text) {
    if (text.size() <= kFirstExamined) return std::wstring(text);
    // When neither character is found, cut is npos and substr returns the whole text.
    const std::size_t cut = text.find_first_of(L"/?", kFirstExamined);
    return std::wstring(text.substr(0, cut));
}
