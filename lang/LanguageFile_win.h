#pragma once
// The language file object: the INI file that gives the windows their texts.
// The main window makes one per run and every window reads through it. It
// remembers the path only; each ReadString asks the private-profile functions
// at that moment, so an edited file shows in the next window created, and a
// missing file, section or key simply yields the caller's default.

#include <optional>
#include <string>

class TLanguageFile {
public:
    // The file for the "Language" value, in the folder of the running program.
    TLanguageFile();
    // The file for the "Language" value, in the given folder (without a
    // trailing backslash); the folder need not hold the file.
    explicit TLanguageFile(const std::wstring& folder);

    // The value of the key, or the default when the file, the section or the
    // key is missing. A key present with an empty value gives an empty text.
    std::wstring ReadString(const std::wstring& section, const std::wstring& key, const std::wstring& def) const;

    // The value of the key, or nothing when the file, the section or the key
    // is missing: for texts whose fallback depends on which keys a file has.
    std::optional<std::wstring> Find(const std::wstring& section, const std::wstring& key) const;

    const std::wstring& FileName() const noexcept { return path_; }

    // The folder of the running program, without a trailing backslash.
    static std::wstring ProgramFolder();
    // The "Language" value under HKEY_CURRENT_USER "\SOFTWARE\Tessaline\"
    // (default view): 0 when it is missing or no DWORD.
    static int LanguageNumber();

private:
    bool HasKey(const std::wstring& section, const std::wstring& key) const;

    std::wstring path_;
};
