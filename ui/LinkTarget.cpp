#include "ui/LinkTarget.h"

namespace {

bool IsControl(wchar_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// ASCII letters only: a scheme is ASCII, and a locale's case rules ("I" and
// the dotless i) must not let another scheme pass for one of ours.
wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool StartsWithScheme(std::wstring_view target, std::wstring_view scheme) {
    if (target.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (AsciiLower(target[i]) != scheme[i]) return false;
    }
    return true;
}

}  // namespace

bool IsOpenableLink(std::wstring_view target) {
    for (wchar_t c : target) {
        if (IsControl(c)) return false;
    }
    for (std::wstring_view scheme : {L"http:", L"https:", L"mailto:"}) {
        if (StartsWithScheme(target, std::wstring_view(scheme))) return true;
    }
    return false;
}
