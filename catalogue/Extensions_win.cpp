/*
 * Runs the sources one after another into a single list, and holds the behaviour that entries
 * share until their kind overrides it. Each scan first empties the module-wide list of skipped
 * places, so what SkippedPlaces returns belongs to the latest scan.
 */
#include "catalogue/Extensions_win.h"

#include <algorithm>

#include "catalogue/ExtensionIcon_win.h"
#include "catalogue/ExtensionsChrome_win.h"
#include "catalogue/ExtensionsFirefox_win.h"
#include "catalogue/ExtensionsIE_win.h"
#include "catalogue/ExtensionsUninstaller_win.h"
#include "system/Logger.h"
#include "system/XString.h"

void TExtension::SetDescription(std::wstring_view text) { FDescription = XString::ReplaceLineBreaks(text); }

// The refusal is always filled here, so a kind without an override shows as refused, not as a plan
// that happens to have no actions.
RemovalPlan TExtension::PlanRemoval() {
    RemovalPlan plan;
    plan.id = Id();
    plan.kind = ExtensionType;
    plan.name = Name;
    plan.refusal = L"no plan can be shown for this kind of entry";
    return plan;
}

void TExtension::LoadIconFromFile(const std::wstring& file) { Icon = LoadEntryIcon(file); }

namespace {
std::vector<std::wstring> gSkippedPlaces;
}  // namespace

void NoteSkippedPlace(const std::wstring& path) {
    if (std::find(gSkippedPlaces.begin(), gSkippedPlaces.end(), path) == gSkippedPlaces.end()) {
        gSkippedPlaces.push_back(path);
    }
}

// A reference to the live list, not a copy: the next scan empties it under whoever still holds it.
const std::vector<std::wstring>& SkippedPlaces() { return gSkippedPlaces; }

TExtensionList GetExtensions(std::span<const ExtensionSource> sources) {
    gSkippedPlaces.clear();
    TExtensionList list;
    for (ExtensionSource source : sources) {
        try {
            source(list, true);
        } catch (...) {
            // A failing source loses only its own entries.
            Logger::LogCaught(L"GetExtensions: a source failed: ");
        }
    }
    return list;
}

TExtensionList GetExtensions() {
    static constexpr ExtensionSource kSources[] = {&GetUninstallerExtensions, &GetIeExtensions, &GetChromeExtensions,
                                                   &GetEdgeExtensions, &GetFirefoxExtensions};
    return GetExtensions(kSources);
}
