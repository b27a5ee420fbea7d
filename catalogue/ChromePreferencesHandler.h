#pragma once
// What the Preferences reader keeps of the parser's events: the few members
// the catalogue takes, followed through the objects that hold them. It sees
// the events of a SAX parser (RapidJSON's) and includes none of it, so that
// the parser may be built more than one way around the same handler.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/ChromeRules.h"
#include "system/XString.h"

namespace ChromeRules {

// The parser's events, followed through the few objects that matter: every
// container opened pushes what it is, and a member's name says what its
// value will be. Everything else is passed over as it streams by.
class PreferencesHandler {
public:
    using SizeType = unsigned;  // the parser's own size type

    // A handler for a whole settings file, or for one extension's
    // manifest.json (read into the one extension of the result).
    enum class Reads { Settings, Manifest };
    explicit PreferencesHandler(Reads reads = Reads::Settings) {
        if (reads == Reads::Manifest) {
            preferences_.extensions.emplace_back();
            next_ = Next::Manifest;
        }
    }

    Preferences& Result() { return preferences_; }

    bool StartObject() {
        Frame frame = Frame::Skip;
        switch (next_) {
        case Next::Root: frame = Frame::Root; break;
        case Next::Extensions: frame = Frame::Extensions; break;
        case Next::Settings: frame = Frame::Settings; break;
        case Next::Extension: frame = Frame::Extension; break;
        case Next::Manifest:
            frame = Frame::Manifest;
            nameSeen_ = descriptionSeen_ = iconsSeen_ = settingsOverridesSeen_ = urlOverridesSeen_ = false;
            defaultLocaleSeen_ = currentLocaleSeen_ = false;
            preferences_.extensions.back().hasManifest = true;
            break;
        case Next::Icons: frame = Frame::Icons; break;
        case Next::SettingsOverrides: frame = Frame::SettingsOverrides; break;
        case Next::UrlOverrides: frame = Frame::UrlOverrides; break;
        default: TakeText({}); break;  // an object where a string belongs reads as empty
        }
        frames_.push_back(frame);
        next_ = Next::Ignore;
        return true;
    }

    bool StartArray() {
        Frame frame = Frame::Skip;
        if (next_ == Next::Toolbar) {
            frame = Frame::Toolbar;
        } else if (next_ == Next::Pinned) {
            frame = Frame::Pinned;
        } else {
            TakeText({});
        }
        frames_.push_back(frame);
        AfterValue();
        return true;
    }

    bool EndObject(SizeType) { return End(); }
    bool EndArray(SizeType) { return End(); }

    bool Key(const char* text, SizeType length, bool) {
        const std::string_view name(text, length);
        next_ = Next::Ignore;
        switch (frames_.empty() ? Frame::Skip : frames_.back()) {
        case Frame::Root:
            if (First(name, "extensions", extensionsSeen_)) next_ = Next::Extensions;
            break;
        case Frame::Extensions:
            if (First(name, "toolbar", toolbarSeen_)) next_ = Next::Toolbar;
            if (First(name, "pinned_extensions", pinnedSeen_)) next_ = Next::Pinned;
            if (First(name, "settings", settingsSeen_)) next_ = Next::Settings;
            break;
        case Frame::Settings:
            preferences_.extensions.emplace_back();
            preferences_.extensions.back().id = XString::FromUtf8(name);
            pathSeen_ = manifestSeen_ = locationSeen_ = byDefaultSeen_ = byOemSeen_ = false;
            next_ = Next::Extension;
            break;
        case Frame::Extension:
            if (First(name, "path", pathSeen_)) next_ = Next::Path;
            if (First(name, "manifest", manifestSeen_)) next_ = Next::Manifest;
            if (First(name, "location", locationSeen_)) next_ = Next::Location;
            if (First(name, "was_installed_by_default", byDefaultSeen_)) next_ = Next::ByDefault;
            if (First(name, "was_installed_by_oem", byOemSeen_)) next_ = Next::ByOem;
            break;
        case Frame::Manifest:
            if (First(name, "name", nameSeen_)) next_ = Next::Name;
            if (First(name, "description", descriptionSeen_)) next_ = Next::Description;
            if (First(name, "icons", iconsSeen_)) next_ = Next::Icons;
            if (First(name, "chrome_settings_overrides", settingsOverridesSeen_)) next_ = Next::SettingsOverrides;
            if (First(name, "chrome_url_overrides", urlOverridesSeen_)) next_ = Next::UrlOverrides;
            if (First(name, "default_locale", defaultLocaleSeen_)) next_ = Next::DefaultLocale;
            if (First(name, "current_locale", currentLocaleSeen_)) next_ = Next::CurrentLocale;
            break;
        case Frame::Icons:
            icons_.emplace_back(XString::FromUtf8(name), std::wstring());
            next_ = Next::Icon;
            break;
        case Frame::SettingsOverrides:
            // What a search hijacker takes over; any value of these counts.
            if (name == "search_provider" || name == "homepage" || name == "startup_pages") {
                preferences_.extensions.back().overridesSettings = true;
            }
            break;
        case Frame::UrlOverrides:
            if (name == "newtab") preferences_.extensions.back().overridesNewTab = true;
            break;
        default: break;
        }
        return true;
    }

    bool String(const char* text, SizeType length, bool) {
        TakeText(std::string_view(text, length));
        AfterValue();
        return true;
    }

    bool Bool(bool value) {
        if (next_ == Next::ByDefault) preferences_.extensions.back().installedByDefault = value;
        if (next_ == Next::ByOem) preferences_.extensions.back().installedByOem = value;
        return Other();
    }
    bool Int(int value) { return Number(value); }
    bool Uint(unsigned value) { return Number(value); }
    bool Int64(std::int64_t value) { return Number(value); }
    bool Uint64(std::uint64_t value) { return Number(value < 1000 ? static_cast<std::int64_t>(value) : 0); }
    // Numbers and null where a string belongs read as empty.
    bool Null() { return Other(); }
    bool Double(double) { return Other(); }
    bool RawNumber(const char*, SizeType, bool) { return Other(); }

private:
    enum class Frame { Skip, Root, Extensions, Toolbar, Pinned, Settings, Extension, Manifest, Icons,
                       SettingsOverrides, UrlOverrides };
    enum class Next { Ignore, Root, Extensions, Toolbar, ToolbarId, Pinned, PinnedId, Settings, Extension, Path,
                      Location, ByDefault, ByOem, Manifest, Name, Description, Icons, Icon, SettingsOverrides,
                      UrlOverrides, DefaultLocale, CurrentLocale };

    bool Number(std::int64_t value) {
        // Chrome's location numbers are small; anything else reads as not given.
        if (next_ == Next::Location && value > 0 && value < 1000) {
            preferences_.extensions.back().location = static_cast<int>(value);
        }
        return Other();
    }

    bool Other() {
        TakeText({});
        AfterValue();
        return true;
    }

    static bool First(std::string_view name, std::string_view wanted, bool& seen) {
        if (seen || name != wanted) return false;
        seen = true;
        return true;
    }

    // The value that just began or ended, where the catalogue reads text.
    void TakeText(std::string_view text) {
        switch (next_) {
        case Next::ToolbarId: preferences_.toolbarIds.push_back(XString::FromUtf8(text)); break;
        case Next::PinnedId: preferences_.pinnedIds.push_back(XString::FromUtf8(text)); break;
        case Next::Path: preferences_.extensions.back().path = XString::FromUtf8(text); break;
        case Next::Name: preferences_.extensions.back().name = XString::FromUtf8(text); break;
        case Next::Description: preferences_.extensions.back().description = XString::FromUtf8(text); break;
        case Next::Icon: icons_.back().second = XString::FromUtf8(text); break;
        case Next::DefaultLocale: preferences_.extensions.back().defaultLocale = XString::FromUtf8(text); break;
        case Next::CurrentLocale: preferences_.extensions.back().currentLocale = XString::FromUtf8(text); break;
        default: break;
        }
    }

    // After a value inside an array of ids the next element is one too;
    // inside an object the next member's name says what follows.
    void AfterValue() {
        const Frame frame = frames_.empty() ? Frame::Skip : frames_.back();
        next_ = frame == Frame::Toolbar ? Next::ToolbarId : frame == Frame::Pinned ? Next::PinnedId : Next::Ignore;
    }

    bool End() {
        if (!frames_.empty()) {
            if (frames_.back() == Frame::Icons) {
                preferences_.extensions.back().icon = ChooseIcon(icons_);
                icons_.clear();
            }
            frames_.pop_back();
        }
        AfterValue();
        return true;
    }

    Preferences preferences_;
    std::vector<Frame> frames_;
    Next next_ = Next::Root;
    std::vector<std::pair<std::wstring, std::wstring>> icons_;
    bool extensionsSeen_ = false, toolbarSeen_ = false, pinnedSeen_ = false, settingsSeen_ = false;
    bool pathSeen_ = false, manifestSeen_ = false, locationSeen_ = false, byDefaultSeen_ = false, byOemSeen_ = false;
    bool nameSeen_ = false, descriptionSeen_ = false, iconsSeen_ = false;
    bool settingsOverridesSeen_ = false, urlOverridesSeen_ = false, defaultLocaleSeen_ = false,
         currentLocaleSeen_ = false;
};


}  // namespace ChromeRules
