/*
 * Plain comparisons on the arguments given: an empty list or a restore message number of 0 is
 * refused before anything else is compared.
 */
#include "app/Entry.h"

namespace Entry {

bool IsReportOnly(const std::vector<std::wstring>& arguments) {
    return !arguments.empty() && arguments.front() == kReportSwitch;
}

bool IsRestoreRequest(unsigned message, std::uintptr_t wParam, unsigned restoreMessage) {
    return restoreMessage != 0 && message == restoreMessage && wParam == kRestoreCode;
}

}  // namespace Entry
