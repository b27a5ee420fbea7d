#include "lang/LanguageFile_win.h"

#include <windows.h>

#include <vector>

#include "lang/LanguageChoice.h"
#include "system/XRegistry_win.h"
#include "system/XSystem_win.h"

namespace {

// The private-profile functions return at most this many characters of a value.
constexpr DWORD kValueChars = 2048;

}  // namespace

TLanguageFile::TLanguageFile() : TLanguageFile(ProgramFolder()) {}

TLanguageFile::TLanguageFile(const std::wstring& folder) : path_(LanguageFilePath(folder, LanguageNumber())) {}

int TLanguageFile::LanguageNumber() {
    return XRegistry::ReadInteger(HKEY_CURRENT_USER, L"\\SOFTWARE\\Tessaline\\", L"Language", false);
}

std::wstring TLanguageFile::ProgramFolder() {
    const std::wstring path = XSystem::RunningProgramPath();
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring TLanguageFile::ReadString(const std::wstring& section, const std::wstring& key,
                                       const std::wstring& def) const {
    wchar_t value[kValueChars] = {};
    DWORD chars = GetPrivateProfileStringW(section.c_str(), key.c_str(), def.c_str(), value, kValueChars, path_.c_str());
    std::wstring text(value, chars);
    // Windows hands back the default without its trailing blanks. A caller's
    // default is its own text, blanks included, so when the answer is that
    // trimmed default and the key is not there, the default goes back whole.
    std::size_t end = def.find_last_not_of(L' ');
    std::wstring trimmed = end == std::wstring::npos ? std::wstring() : def.substr(0, end + 1);
    if (trimmed.size() != def.size() && text == trimmed && !HasKey(section, key)) return def;
    return text;
}

bool TLanguageFile::HasKey(const std::wstring& section, const std::wstring& key) const {
    // The key names of the section, each ended by a null, the list by another.
    std::vector<wchar_t> names(4096);
    for (;;) {
        DWORD chars = GetPrivateProfileStringW(section.c_str(), nullptr, L"", names.data(),
                                               static_cast<DWORD>(names.size()), path_.c_str());
        if (chars < names.size() - 2 || names.size() >= (1u << 20)) break;
        names.assign(names.size() * 2, L'\0');
    }
    for (const wchar_t* name = names.data(); *name; name += wcslen(name) + 1) {
        if (lstrcmpiW(name, key.c_str()) == 0) return true;
    }
    return false;
}

std::optional<std::wstring> TLanguageFile::Find(const std::wstring& section, const std::wstring& key) const {
    if (!HasKey(section, key)) return std::nullopt;
    return ReadString(section, key, L"");
}
