// Linked into the test copies of the programs (never into the shipped ones):
// their quarantine goes where the test program that starts them says.

#include <cstdlib>

#include "support/QuarantineTestRoots_win.h"

namespace {

const bool kPointed = [] {
    wchar_t base[MAX_PATH + 1] = {};
    const DWORD length = GetEnvironmentVariableW(QuarantineTestRoots::kVariable, base, MAX_PATH);
    if (length == 0 || length > MAX_PATH) return false;
    QuarantineTestRoots::Use(base);
    return true;
}();

}  // namespace
