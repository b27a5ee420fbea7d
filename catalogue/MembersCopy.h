#pragma once
// What the quarantine saved of one edit of a browser's settings file: the
// file's path and the members the edit took out (their place and exact
// text) or put in, so that a restore can do the edit in reverse on the file
// as it is then. Written as JSON (names and texts in hexadecimal, see
// QuarantineText.h, with the text also shown for a person who opens it) and
// read back as untrusted. No Windows here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalogue/SettingsMembers.h"

struct MembersCopy {
    std::wstring path;  // the edited file, as the removal names it
    std::vector<SettingsMembers::Member> members;

    bool operator==(const MembersCopy&) const = default;
};

struct MembersCopyLimits {
    std::size_t maxFileBytes = 64u << 20;
    std::size_t maxMembers = 1000;
    std::size_t maxPathChars = 32767;
};

std::string WriteMembersCopy(const MembersCopy& copy);

struct MembersCopyReading {
    std::optional<MembersCopy> copy;
    std::string error;
};

// Refuses, with the reason: a change of no known member, a place that is
// not the one its member lies at, texts that are not hexadecimal, and all
// beyond the limits.
MembersCopyReading ReadMembersCopy(std::span<const std::uint8_t> bytes, const MembersCopyLimits& limits = {});
