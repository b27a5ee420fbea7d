// Chrome's profiles as Local State names them, and the folder names taken.

#include "catalogue/ChromeProfiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ChromeRules;

namespace {

// Each char becomes the byte with the same bits, also where char is signed: \xef turns into 0xEF.
// No terminator is added.
std::vector<std::uint8_t> BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

TEST(ChromeProfiles, FolderNamesAreOnePlainComponent) {
    // The refused names follow Windows' rules. Device names count in any case, with an extension
    // (nul.txt) and with a superscript digit, whereas com10 and console are ordinary names.
    // Windows drops a trailing dot or blank, so "Profile 1." would open the folder of "Profile 1".
    // A colon marks a drive or a stream.
    const struct {
        const wchar_t* name;
        bool taken;
    } cases[] = {
        {L"Default", true}, {L"Profile 1", true}, {L"Guest Profile", true}, {L"Pr\u00f6file", true},
        {L"", false}, {L".", false}, {L"..", false}, {L"..\\..\\Windows", false}, {L"a/b", false},
        {L"a\\b", false}, {L"C:", false}, {L"C:\\x", false}, {L"x:stream", false}, {L"Profile 1.", false},
        {L"Profile 1 ", false}, {L"con", false}, {L"CON", false}, {L"nul.txt", false}, {L"Com1", false},
        {L"lpt9.log", false}, {L"COM\u00b9", false}, {L"conin$", false}, {L"com10", true}, {L"console", true},
        {L"a*b", false}, {L"a?b", false}, {L"a\"b", false}, {L"a<b", false}, {L"a|b", false}, {L"a\tb", false},
        {L"a\nb", false},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(IsProfileFolderName(test.name), test.taken) << std::wstring(test.name).size();
    }
    // One character more than the 255 that a single path component may have on NTFS.
    EXPECT_FALSE(IsProfileFolderName(std::wstring(256, L'a')));
}

TEST(ChromeProfiles, LocalStateNamesTheProfilesInFileOrder) {
    const auto profiles = ParseLocalState(BytesOf(R"({"profile": {"info_cache": {
        "Default": {"name": "Person 1", "active_time": 1.5},
        "Profile 3": {"name": "Work\nstuff"},
        "..": {"name": "climbs out"},
        "C:\\Windows": {"name": "elsewhere"},
        "nul": {"name": "a device"},
        "Profile 4": {"name": 7},
        "default": {"name": "the same folder again"}
    }, "profiles_order": ["Default"]}})"));
    ASSERT_TRUE(profiles);
    // Seven entries go in and three come out. "..", "C:\\Windows" and "nul" are no folder names,
    // and "default" differs from "Default" by case alone, so the first one is kept. A bad display
    // name costs the name but not the profile.
    ASSERT_EQ(profiles->size(), 3u);
    EXPECT_EQ((*profiles)[0].folder, L"Default");
    EXPECT_EQ((*profiles)[0].displayName, L"Person 1");
    EXPECT_EQ((*profiles)[1].folder, L"Profile 3");
    EXPECT_EQ((*profiles)[1].displayName, L"Work stuff");  // no line break in a row's name
    EXPECT_EQ((*profiles)[2].folder, L"Profile 4");
    EXPECT_EQ((*profiles)[2].displayName, L"Profile 4");  // no usable name: the folder's
}

TEST(ChromeProfiles, DefaultAloneWhenLocalStateSaysNothing) {
    const std::string texts[] = {
        "", "{", "not json", R"([])", R"({})", R"({"profile": []})", R"({"profile": {"info_cache": 3}})",
        R"({"profile": {"info_cache": {}}})", R"({"profile": {"info_cache": {"..": {}, "a/b": {}}}})",
    };
    for (const std::string& text : texts) {
        // Refused text and a readable text without a usable folder name both have to end in the
        // same single entry.
        const auto profiles = ProfilesToScan(ParseLocalState(BytesOf(text)));
        ASSERT_EQ(profiles.size(), 1u) << text;
        EXPECT_EQ(profiles[0].folder, L"Default") << text;
    }
    // An absent result is what a Local State that could not be parsed hands on.
    EXPECT_EQ(ProfilesToScan(std::nullopt).size(), 1u);
    // A byte-order mark and Chromium's compact layout.
    const auto marked = ParseLocalState(BytesOf("\xef\xbb\xbf{\"profile\":{\"info_cache\":{\"Profile 1\":{\"name\":\"B\"}}}}"));
    ASSERT_TRUE(marked && marked->size() == 1);
    EXPECT_EQ(marked->front().folder, L"Profile 1");
}
