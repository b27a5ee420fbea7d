#pragma once
// The machine's own environment variables, as the system keeps them for
// itself, without any user's: for programs started on the machine's behalf
// and for paths the machine's settings hold. This process's own environment
// is the user's (and whoever started us shaped it): TEMP and PATH in it point
// into the user's profile, where a program elevated by us must not look.
// userenv.dll is loaded from the system folder on first use.

#include <windows.h>

#include <memory>
#include <string>

namespace SystemEnvironment {

struct BlockFreer {
    void operator()(void* block) const noexcept;
};

// An environment block of the system's variables alone (CreateEnvironmentBlock
// without a user token, nothing inherited), for CreateProcess with
// CREATE_UNICODE_ENVIRONMENT; empty when it cannot be made (that is logged).
using Block = std::unique_ptr<void, BlockFreer>;
Block MachineBlock();

// The text with its %variables% expanded from the system's variables alone
// (ExpandEnvironmentStringsForUser without a user token); empty when that
// cannot be done.
std::wstring Expand(const std::wstring& text);

}  // namespace SystemEnvironment
