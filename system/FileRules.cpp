/*
 * Brings absolute paths to one canonical spelling and answers questions about paths from their
 * text alone, without touching the disk. CanonicalFolder sorts a path by its prefix and passes the
 * rest to JoinSegments, directly for a drive and through CanonicalNetworkFolder for a share. The
 * folder comparisons bring both sides to that form first and then fold case with the function the
 * caller supplies. They and FoldersAlongPath rely on the backslash that ends every canonical path.
 */
#include "system/FileRules.h"

#include "system/XString.h"

namespace FileRules {

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDriveLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// The root must already end in a backslash. Each kept segment adds its own, so an empty rest
// returns the root unchanged. Behind c:\, the rest a\.\b\..\c gives c:\a\c\.
std::optional<std::wstring> JoinSegments(std::wstring root, std::wstring_view rest) {
    std::vector<std::wstring_view> segments;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = start;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        std::wstring_view segment = rest.substr(start, end - start);
        if (segment.empty() || segment == L".") {
            // a doubled separator or "this folder"
        } else if (segment == L"..") {
            // A ".." with nothing left to take back would climb above the root. The path is
            // refused, not clamped to the root.
            if (segments.empty()) return std::nullopt;
            segments.pop_back();
        } else {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    for (auto segment : segments) {
        root += segment;
        root += L'\\';
    }
    return root;
}

// The caller has made sure of two leading separators. For \\srv\data\x the server ends at 3 and
// the share at 8, counted after those two, which leaves x as the rest and gives \\srv\data\x\. A
// server without a share has no canonical form.
std::optional<std::wstring> CanonicalNetworkFolder(std::wstring_view path) {
    // "\\server\share\rest": the server and share are the root.
    std::wstring_view after = path.substr(2);
    size_t server = after.find_first_of(L"\\/");
    if (server == 0 || server == std::wstring_view::npos) return std::nullopt;
    std::wstring_view serverName = after.substr(0, server);
    // "\\?" and "\\." are device paths; ".." names no server and would read as
    // a climb out of the root.
    if (serverName == L"?" || serverName == L"." || serverName == L"..") return std::nullopt;
    size_t share = after.find_first_of(L"\\/", server + 1);
    std::wstring_view shareName =
        after.substr(server + 1, share == std::wstring_view::npos ? std::wstring_view::npos : share - server - 1);
    if (shareName.empty() || shareName == L"." || shareName == L"..") return std::nullopt;
    std::wstring root = L"\\\\" + std::wstring(serverName) + L"\\" + std::wstring(shareName) + L"\\";
    return JoinSegments(std::move(root), share == std::wstring_view::npos ? std::wstring_view() : after.substr(share + 1));
}

}  // namespace

bool IsNetworkPath(std::wstring_view path) noexcept { return path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\'; }

// Unlike IsNetworkPath, which suits canonical text, this also catches forward and mixed slashes.
bool IsNetworkOrDevicePath(std::wstring_view path) noexcept {
    return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

// Only a part that is exactly ".." is refused, so a\..b passes. a\..\b fails although it would
// stay below the folder. Refusing every colon rules out drives and named streams alike.
bool IsPlainRelativePath(std::wstring_view path) {
    if (path.empty() || path.find(L':') != std::wstring_view::npos || IsSeparator(path[0])) return false;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = path.find_first_of(L"\\/", begin);
        if (path.substr(begin, end == std::wstring_view::npos ? std::wstring_view::npos : end - begin) == L"..")
            return false;
        if (end == std::wstring_view::npos) return true;
        begin = end + 1;
    }
}

std::wstring LowerExtension(std::wstring_view path) {
    size_t dot = path.rfind(L'.');
    if (dot == std::wstring_view::npos) return {};
    // A dot before the last separator belongs to a folder: c:\a.b\file has no extension, while
    // x.tar.GZ gives .gz.
    size_t separator = path.find_last_of(L"\\/:");
    if (separator != std::wstring_view::npos && separator > dot) return {};
    return XString::AsciiLower(path.substr(dot));
}

std::optional<std::wstring> CanonicalFolder(std::wstring_view path) {
    if (path.find(L'\0') != std::wstring_view::npos) return std::nullopt;
    if (StartsWith(path, L"\\\\?\\UNC\\")) return CanonicalNetworkFolder(L"\\\\" + std::wstring(path.substr(8)));
    if (StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\??\\")) {
        path.remove_prefix(4);
        // Only a drive path may follow: "\\?\Volume{...}" and devices have no
        // place that a folder of this program could be compared with.
        if (!(path.size() >= 2 && path[1] == L':')) return std::nullopt;
    }
    if (path.size() >= 2 && path[1] == L':' && IsDriveLetter(path[0])) {
        if (path.size() == 2 || !IsSeparator(path[2])) return std::nullopt;  // "c:folder" is relative
        return JoinSegments(std::wstring(path.substr(0, 2)) + L"\\", path.substr(3));
    }
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return CanonicalNetworkFolder(path);
    return std::nullopt;
}

// Compares spelling only and follows no links, so real places must be passed in where links
// matter.
bool IsStrictlyInside(std::wstring_view folder, std::wstring_view root, const LowerCase& lower) {
    auto canonicalFolder = CanonicalFolder(folder);
    auto canonicalRoot = CanonicalFolder(root);
    if (!canonicalFolder || !canonicalRoot) return false;
    const std::wstring a = lower(*canonicalFolder);
    const std::wstring b = lower(*canonicalRoot);
    // The folding must keep positions, or the prefix test means nothing.
    if (a.size() != canonicalFolder->size() || b.size() != canonicalRoot->size()) return false;
    return a.size() > b.size() && a.compare(0, b.size(), b) == 0;
}

// Two paths without a canonical form are not the same folder, even when their text is equal.
bool IsSameFolder(std::wstring_view a, std::wstring_view b, const LowerCase& lower) {
    auto canonicalA = CanonicalFolder(a);
    auto canonicalB = CanonicalFolder(b);
    return canonicalA && canonicalB && lower(*canonicalA) == lower(*canonicalB);
}

// A last part without its closing backslash is left out, so pass canonical paths only. A bare root
// gives an empty list, which SystemForm uses to recognise it.
std::vector<std::wstring> FoldersAlongPath(std::wstring_view canonical) {
    std::vector<std::wstring> folders;
    // The root ends at the third "\" of "c:\" or the fourth of "\\server\share\".
    size_t rootEnd = 0;
    if (IsNetworkPath(canonical)) {
        size_t seen = 0;
        for (size_t i = 0; i < canonical.size(); ++i) {
            if (canonical[i] == L'\\' && ++seen == 4) {
                rootEnd = i + 1;
                break;
            }
        }
        if (rootEnd == 0) return folders;
    } else {
        rootEnd = canonical.find(L'\\');
        if (rootEnd == std::wstring_view::npos) return folders;
        ++rootEnd;
    }
    for (size_t at = canonical.find(L'\\', rootEnd); at != std::wstring_view::npos;
         at = canonical.find(L'\\', at + 1)) {
        folders.emplace_back(canonical.substr(0, at + 1));
    }
    return folders;
}

const wchar_t* RefusalText(DeleteRefusal refusal) noexcept {
    switch (refusal) {
    case DeleteRefusal::None: return L"not refused";
    case DeleteRefusal::Missing: return L"nothing of that kind there";
    case DeleteRefusal::BadPath: return L"not a usable path";
    case DeleteRefusal::NoRoot: return L"the allowed root is unusable";
    case DeleteRefusal::IsLink: return L"a link";
    case DeleteRefusal::LinkOnPath: return L"a link on the way";
    case DeleteRefusal::OutsideRoot: return L"not inside the allowed root";
    case DeleteRefusal::CannotOpen: return L"cannot be opened";
    case DeleteRefusal::RootMoved: return L"the root now leads elsewhere";
    }
    // Reached only by a value outside the enumeration. The texts are literals, so the caller never
    // frees them.
    return L"refused";
}

}  // namespace FileRules
