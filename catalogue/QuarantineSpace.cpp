#include "catalogue/QuarantineSpace.h"

#include <algorithm>
#include <limits>

namespace Quarantine {

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kMegabyte = 1024 * 1024;
// The fixed part of a recorded item (attributes, size, SHA-256, the copy's
// name) and of an action in the manifest (its type, root, view, hash, the
// saved file's name and hash).
constexpr std::uint64_t kRecordBytes = 256;
constexpr std::uint64_t kActionBytes = 512;

std::uint64_t Times(std::uint64_t a, std::uint64_t b) noexcept { return b != 0 && a > kMax / b ? kMax : a * b; }

std::uint64_t Clusters(std::uint64_t bytes) noexcept {
    return Times(bytes / kClusterBytes + (bytes % kClusterBytes != 0 ? 1 : 0), kClusterBytes);
}

bool SameVolume(const std::wstring& a, const std::wstring& b) {
    if (a.empty() || b.empty() || a.size() != b.size()) return false;
    auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), [&](wchar_t x, wchar_t y) { return lower(x) == lower(y); });
}

}  // namespace

std::uint64_t AddBytes(std::uint64_t a, std::uint64_t b) noexcept { return a > kMax - b ? kMax : a + b; }

std::uint64_t SaveBytes(const PlanAction& action, const Found& found) noexcept {
    // Names are written as four hex digits per UTF-16 unit, data as two per byte.
    std::uint64_t actionChars = AddBytes(action.path.size(), action.name.size());
    for (const PlanMemberChange& change : action.members) {
        actionChars = AddBytes(actionChars, AddBytes(change.member.size(), change.value.size()));
    }
    // The action is named in the manifest and in its own record.
    std::uint64_t record = AddBytes(Times(actionChars, 8), kActionBytes);
    record = AddBytes(record, Times(found.records, kRecordBytes));
    record = AddBytes(record, Times(found.nameChars, 4));
    record = AddBytes(record, Times(found.dataBytes, 2));
    // A copied file takes whole clusters: up to one more than its bytes fill
    // (a whole one for an empty file).
    const std::uint64_t copies = AddBytes(found.fileBytes, Times(found.files, kClusterBytes));
    return AddBytes(copies, Clusters(record));
}

std::vector<Shortage> Shortages(std::span<const Room> rooms) {
    std::vector<Shortage> shortages;
    for (const Room& room : rooms) {
        if (room.neededBytes == 0 || !room.freeBytes) continue;
        std::uint64_t needed = AddBytes(room.neededBytes, kManifestMargin);
        for (const Room& other : rooms) {
            if (&other == &room || other.neededBytes == 0 || !SameVolume(room.volume, other.volume)) continue;
            needed = AddBytes(needed, AddBytes(other.neededBytes, kManifestMargin));
        }
        if (needed > *room.freeBytes) shortages.push_back({room.place, room.folder, needed, *room.freeBytes});
    }
    return shortages;
}

std::wstring ShortageText(const Shortage& shortage) {
    return L"not enough free space in the quarantine " + shortage.folder + L": the removal would save about " +
           std::to_wstring(shortage.neededBytes) + L" bytes there, " + std::to_wstring(shortage.freeBytes) +
           L" bytes are free";
}

std::wstring SpaceQuestion(std::wstring_view pattern, std::span<const Shortage> shortages) {
    std::uint64_t needed = 0, free = 0;
    for (const Shortage& shortage : shortages) {
        // A shortage needs more than is free.
        if (needed == 0 || shortage.neededBytes - shortage.freeBytes > needed - free) {
            needed = shortage.neededBytes;
            free = shortage.freeBytes;
        }
    }
    std::wstring text(pattern);
    auto put = [&](std::wstring_view mark, std::uint64_t value) {
        const std::size_t at = text.find(mark);
        if (at != std::wstring::npos) text.replace(at, mark.size(), std::to_wstring(value));
    };
    put(L"%needed", needed / kMegabyte + (needed % kMegabyte != 0 ? 1 : 0));
    put(L"%free", free / kMegabyte);
    return text;
}

}  // namespace Quarantine
