/*
 * Makes a registry link under HKEY_CURRENT_USER on construction and deletes it in Remove, which
 * the destructor also calls. Setup failures do not throw, so a test checks Made first.
 */
#pragma once
// Registry links for tests.

#include <windows.h>

#include <sddl.h>

#include <string>
#include <vector>

#include "system/Handles_win.h"

// A registry link (made with REG_OPTION_CREATE_LINK) to a key under the
// same private key. Taken down through its own handle, as a link, when the
// test ends: the harness's tree deletion would follow it.
class RegistryLink {
public:
    RegistryLink(const std::wstring& link, const std::wstring& target) : link_(link) {
        HKEY raw = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, link.c_str(), 0, nullptr, REG_OPTION_VOLATILE | REG_OPTION_CREATE_LINK,
                            KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &raw, nullptr) != ERROR_SUCCESS) {
            return;
        }
        UniqueHKey key(raw);
        // The kernel resolves the link and knows no HKEY_CURRENT_USER, so the target is spelled
        // from the root: "Software\A" becomes "\Registry\User\<SID>\Software\A".
        const std::wstring where = L"\\Registry\\User\\" + UserSid() + L"\\" + target;
        // The size leaves out the terminating null, which would otherwise count as part of the
        // target's path.
        made_ = RegSetValueExW(key.Get(), L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(where.data()),
                               static_cast<DWORD>(where.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    ~RegistryLink() { Remove(); }
    bool Made() const { return made_; }
    void Remove() {
        HKEY raw = nullptr;
        // Without REG_OPTION_OPEN_LINK the open would follow the link and the target would be
        // deleted. Once the link is gone, a repeated call ends here.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, link_.c_str(), REG_OPTION_OPEN_LINK, KEY_ALL_ACCESS, &raw) != ERROR_SUCCESS) {
            return;
        }
        UniqueHKey key(raw);
        using NtDeleteKeyFn = LONG(NTAPI*)(HANDLE);
        // Deletes by handle, so no path is resolved again.
        const auto deleteKey = reinterpret_cast<NtDeleteKeyFn>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")));
        if (deleteKey) deleteKey(key.Get());
    }

private:
    static std::wstring UserSid() {
        HANDLE raw = nullptr;
        OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw);
        UniqueHandle token(raw);
        // Ample: a SID takes at most 68 bytes, after a 16-byte TOKEN_USER on 64-bit.
        std::vector<BYTE> buffer(512);
        DWORD size = 0;
        if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &size)) return {};
        wchar_t* text = nullptr;
        if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return {};
        std::wstring sid = text;
        LocalFree(text);
        return sid;
    }
    std::wstring link_;
    bool made_ = false;
};
