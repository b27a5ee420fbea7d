/*
 * Runs a key reader that holds its key open against real registry keys and compares it with the
 * stateless XRegistry reads, which open by root and path on each call. Values are written through
 * RawRegistry with exact types and bytes, then read back both ways and matched with a table. Each
 * test works under a key named after itself, which the fixture deletes before and after. Writing
 * below HKEY_LOCAL_MACHINE needs a process with the rights to do so.
 */
#include "system/RegistryKeyReader_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/RawRegistry_win.h"
#include "system/RegistryError.h"
#include "system/XRegistry_win.h"

using RawRegistry::View;

namespace {

// Suite and test name joined by a dot, as in Suite.Test, so no two tests share a key. The widening
// copies char by char, which is right only for ASCII names.
std::wstring TestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    return std::wstring(name.begin(), name.end());
}

// Raises stands for a read that throws RegistryReadError, which a plain bool could not express.
enum class Flag { False, True, Raises };

// One stored value and what every read of it gives.
struct Stored {
    const wchar_t* name;
    // REG_NONE marks a row that is not written, so its reads meet a missing value.
    DWORD type;
    std::vector<BYTE> bytes;
    std::wstring text;
    std::int32_t integer;
    Flag flag;
};

// byteCount is separate from the text so that a row can leave out the terminator or cut a
// character in half: 3 bytes of "ab" are an a and half a b, and the read gives "a". It must not
// exceed the bytes that chars holds.
std::vector<BYTE> Bytes(const std::wstring& chars, size_t byteCount) {
    const auto* first = reinterpret_cast<const BYTE*>(chars.data());
    return std::vector<BYTE>(first, first + byteCount);
}
// The registry stores what it is given, so the terminator has to be counted: "text" takes (4 + 1)
// * 2 = 10 bytes, with wchar_t being 2 bytes on Windows.
std::vector<BYTE> Terminated(const std::wstring& text) { return Bytes(text + L'\0', (text.size() + 1) * 2); }
// Low byte first, the order of REG_DWORD: 42 becomes 2A 00 00 00.
std::vector<BYTE> Dword(DWORD value) { return {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)}; }

std::vector<Stored> Table() {
    const std::wstring padded = L"  \tpadded text \r\n";
    const std::wstring longText = L" " + std::wstring(700, L'x') + L" ";  // more than the small buffer
    const std::wstring fits(256, L'y');                                     // exactly the small buffer, no NUL
    // A read of the wrong kind gives "" or 0, while ReadBool raises for anything stored that is
    // not a whole REG_DWORD. Only a missing value reads as false without raising. 0xFFFFFFFB comes
    // back as -5 because integers are signed, and any DWORD other than 0 is true.
    return {
        {L"sz", REG_SZ, Terminated(L"text"), L"text", 0, Flag::Raises},
        {L"", REG_SZ, Terminated(L"default value"), L"default value", 0, Flag::Raises},
        {L"expand", REG_EXPAND_SZ, Terminated(L"%TEMP%\\q"), L"%TEMP%\\q", 0, Flag::Raises},
        {L"padded", REG_SZ, Terminated(padded), L"padded text", 0, Flag::Raises},
        {L"embedded", REG_SZ, Bytes(std::wstring(L"before\0after", 12), 24), L"before", 0, Flag::Raises},
        {L"unterminated", REG_SZ, Bytes(L"bare", 8), L"bare", 0, Flag::Raises},
        {L"empty", REG_SZ, {}, L"", 0, Flag::Raises},
        {L"blanks", REG_SZ, Bytes(L"   ", 6), L"", 0, Flag::Raises},
        {L"odd", REG_SZ, Bytes(L"ab", 3), L"a", 0, Flag::Raises},
        {L"long", REG_SZ, Terminated(longText), std::wstring(700, L'x'), 0, Flag::Raises},
        {L"longUnterminated", REG_EXPAND_SZ, Bytes(longText, longText.size() * 2), std::wstring(700, L'x'), 0,
         Flag::Raises},
        {L"fits", REG_SZ, Bytes(fits, fits.size() * 2), fits, 0, Flag::Raises},
        {L"dword", REG_DWORD, Dword(42), L"", 42, Flag::True},
        {L"zero", REG_DWORD, Dword(0), L"", 0, Flag::False},
        {L"negative", REG_DWORD, Dword(0xFFFFFFFB), L"", -5, Flag::True},
        {L"shortDword", REG_DWORD, {7, 0}, L"", 0, Flag::Raises},
        {L"qword", REG_QWORD, {42, 0, 0, 0, 0, 0, 0, 0}, L"", 0, Flag::Raises},
        {L"binary", REG_BINARY, {1, 0, 0, 0}, L"", 0, Flag::Raises},
        {L"multi", REG_MULTI_SZ, Bytes(std::wstring(L"one\0two\0\0", 9), 18), L"", 0, Flag::Raises},
        {L"bigEndian", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 1}, L"", 0, Flag::Raises},
        {L"missing", REG_NONE, {}, L"", 0, Flag::False},  // never stored
    };
}

// Turns the throw into an empty optional, so that raising can be compared like a value. Other
// exceptions pass through and fail the test.
std::optional<bool> FlagOf(const std::function<bool()>& read) {
    try {
        return read();
    } catch (const RegistryReadError&) {
        return std::nullopt;
    }
}

std::optional<bool> Expected(Flag flag) {
    if (flag == Flag::Raises) return std::nullopt;
    return flag == Flag::True;
}

// The two view fields say the same thing to two interfaces, view to RawRegistry and view64 to the
// readers, and must agree in each row. The base ends in a backslash because the test name is
// appended directly.
struct Place {
    HKEY root;
    const wchar_t* base;
    View view;
    bool view64;
};
// Tests pick rows by index: 0 is the current user, 1 and 2 are the machine's default and 64-bit
// views. Keep the order when adding a place.
const Place kPlaces[] = {
    {HKEY_CURRENT_USER, L"Software\\QuillmereTest\\", View::Default32, false},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\QuillmereTest\\", View::Default32, false},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\QuillmereTest\\", View::View64, true},
};

// Private keys in both views of both roots, removed before and after.
class RegistryKeyReaderTest : public ::testing::Test {
protected:
    // Clears what an aborted earlier run may have left, since TearDown does not run when the
    // process dies.
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    std::wstring KeyAt(const Place& place) const { return place.base + TestName(); }
    void Clean() {
        for (const Place& place : kPlaces) {
            RawRegistry::DeleteTree(place.root, KeyAt(place), View::Default32);
            RawRegistry::DeleteTree(place.root, KeyAt(place), View::View64);
        }
    }
};

// The reader must give each value exactly what the stateless read gives, in
// both views: the scans depend on it to list the same entries.
TEST_F(RegistryKeyReaderTest, EveryValueReadsAsTheStatelessReadGivesIt) {
    const std::vector<Stored> table = Table();
    for (const Place& place : kPlaces) {
        const std::wstring key = KeyAt(place);
        RawRegistry::CreateKey(place.root, key, place.view);
        for (const Stored& value : table) {
            // Skipping the row leaves the name absent, and the read loop below still asks for it.
            if (value.type == REG_NONE) continue;
            RawRegistry::SetValue(place.root, key, value.name, value.type, value.bytes.data(),
                                  static_cast<DWORD>(value.bytes.size()), place.view);
        }
        // The same key spelled with and without a leading backslash; both must open it and read
        // alike.
        for (const std::wstring& path : {key, L"\\" + key}) {
            const RegistryKeyReader reader(place.root, path, place.view64);
            // Stops here if the key is closed, because every value would otherwise fail for the
            // same cause.
            ASSERT_TRUE(reader.IsOpen());
            for (const Stored& value : table) {
                SCOPED_TRACE(testing::Message() << "value \"" << std::string(value.name, value.name + wcslen(value.name))
                                                << "\" view64 " << place.view64);
                EXPECT_EQ(reader.ReadString(value.name), value.text);
                EXPECT_EQ(XRegistry::ReadString(place.root, path, value.name, place.view64), value.text);
                EXPECT_EQ(reader.ReadInteger(value.name), value.integer);
                EXPECT_EQ(XRegistry::ReadInteger(place.root, path, value.name, place.view64), value.integer);
                EXPECT_EQ(FlagOf([&] { return reader.ReadBool(value.name); }), Expected(value.flag));
                EXPECT_EQ(FlagOf([&] { return XRegistry::ReadBool(place.root, path, value.name, place.view64); }),
                          Expected(value.flag));
            }
        }
    }
}

TEST_F(RegistryKeyReaderTest, AKeyThatCannotBeOpenedReadsEmptyLikeTheStatelessReads) {
    const Place& hklm32 = kPlaces[1];
    const Place& hklm64 = kPlaces[2];
    // Written to the 64-bit view alone, so a reader of the default view must not find it where the
    // views differ.
    RawRegistry::SetString(hklm64.root, KeyAt(hklm64) + L"\\Only64", L"sz", L"text", View::View64);
    RawRegistry::SetDword(hklm64.root, KeyAt(hklm64) + L"\\Only64", L"dword", 1, View::View64);

    std::vector<std::wstring> absent = {KeyAt(hklm32) + L"\\NoSuchKey"};
    // Where both views are one, the key would be found, so it counts as absent only if they
    // differ.
    if (RawRegistry::ViewsDiffer()) absent.push_back(KeyAt(hklm32) + L"\\Only64");  // from the other view
    for (const std::wstring& path : absent) {
        const RegistryKeyReader reader(HKEY_LOCAL_MACHINE, path, false);
        EXPECT_FALSE(reader.IsOpen());
        for (const wchar_t* name : {L"sz", L"dword"}) {
            EXPECT_EQ(reader.ReadString(name), L"");
            EXPECT_EQ(XRegistry::ReadString(HKEY_LOCAL_MACHINE, path, name, false), L"");
            EXPECT_EQ(reader.ReadInteger(name), 0);
            EXPECT_EQ(XRegistry::ReadInteger(HKEY_LOCAL_MACHINE, path, name, false), 0);
            // No key means false, not a raise, just like a missing value in an open key.
            EXPECT_FALSE(reader.ReadBool(name));
            EXPECT_FALSE(XRegistry::ReadBool(HKEY_LOCAL_MACHINE, path, name, false));
        }
    }
    // The counterpart: the same key does open in its own view, which shows that the empty reads
    // above came from the view and not from a failed write.
    const RegistryKeyReader own(HKEY_LOCAL_MACHINE, KeyAt(hklm64) + L"\\Only64", true);
    EXPECT_EQ(own.ReadString(L"sz"), L"text");
    EXPECT_EQ(own.ReadInteger(L"dword"), 1);
}

// A key opened below another reader's open key is the key the full path
// opens from the root, in the parent's view; a missing one stays closed.
TEST_F(RegistryKeyReaderTest, AKeyBelowAnOpenKeyIsTheKeyFromTheRoot) {
    for (const Place& place : kPlaces) {
        SCOPED_TRACE(testing::Message() << "view64 " << place.view64 << " root " << (place.root == HKEY_CURRENT_USER));
        const std::wstring key = KeyAt(place);
        const std::wstring text = place.view64 ? L"64-bit view" : L"default view";  // tells the views apart
        RawRegistry::SetString(place.root, key + L"\\Child", L"sz", text, place.view);
        RawRegistry::SetDword(place.root, key + L"\\Child", L"dword", place.view64 ? 64 : 32, place.view);

        const RegistryKeyReader parent(place.root, key, place.view64);
        ASSERT_TRUE(parent.IsOpen());
        // The parent's key serves as the root here, so parent has to stay alive while the child is
        // opened.
        const RegistryKeyReader below(parent.Key(), L"Child", place.view64);
        const RegistryKeyReader fromRoot(place.root, key + L"\\Child", place.view64);
        ASSERT_TRUE(below.IsOpen());
        EXPECT_EQ(below.ReadString(L"sz"), fromRoot.ReadString(L"sz"));
        EXPECT_EQ(below.ReadInteger(L"dword"), fromRoot.ReadInteger(L"dword"));
        // Comparing below with fromRoot would miss both reading the wrong view. The machine root
        // is listed in two views with different texts, so the stored text settles it there.
        if (place.root == HKEY_LOCAL_MACHINE && RawRegistry::ViewsDiffer()) {
            EXPECT_EQ(below.ReadString(L"sz"), text);
        }
        EXPECT_FALSE(RegistryKeyReader(parent.Key(), L"NoSuchChild", place.view64).IsOpen());
    }
}

// A value that changes or goes while the key stays open is read as it is now.
TEST_F(RegistryKeyReaderTest, ReadsSeeTheValuesAsTheyAreAtEachRead) {
    const std::wstring key = KeyAt(kPlaces[0]);
    RawRegistry::SetString(HKEY_CURRENT_USER, key, L"sz", L"first");
    const RegistryKeyReader reader(HKEY_CURRENT_USER, key, false);
    EXPECT_EQ(reader.ReadString(L"sz"), L"first");
    // Written by a separate call while reader keeps its key open, so a reader that cached values
    // would still answer "first".
    RawRegistry::SetString(HKEY_CURRENT_USER, key, L"sz", L"second");
    EXPECT_EQ(reader.ReadString(L"sz"), L"second");
    RawRegistry::DeleteValue(HKEY_CURRENT_USER, key, L"sz", View::Default32);
    EXPECT_EQ(reader.ReadString(L"sz"), L"");
}

}  // namespace
