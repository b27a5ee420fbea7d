/*
 * Turns a plan's root and action type into fixed literals that callers need not free; a value the
 * switch does not name gives an empty string, so neither function returns null.
 */
#include "catalogue/RemovalPlan.h"

const wchar_t* PlanRootName(PlanRoot root) noexcept {
    switch (root) {
        case PlanRoot::machine: return L"HKLM";
        case PlanRoot::user: return L"HKCU";
        case PlanRoot::none: break;
    }
    return L"";
}

const char* PlanActionName(PlanActionType type) noexcept {
    switch (type) {
        case PlanActionType::deleteValue: return "deleteValue";
        case PlanActionType::deleteKey: return "deleteKey";
        case PlanActionType::deleteFile: return "deleteFile";
        case PlanActionType::deleteFolder: return "deleteFolder";
        case PlanActionType::editFile: return "editFile";
    }
    return "";
}
