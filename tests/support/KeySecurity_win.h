#pragma once
// Narrows the rights on a registry key the test made itself: while the object
// lives, the current user may do only what `allowed` names on that key (the
// owner keeps the right to change the key's security, so nothing is locked
// out). The key's own security descriptor comes back when the object goes, so
// the test can then remove the key as usual.

#include <windows.h>

#include <string>
#include <vector>

#include "system/Handles_win.h"

class RestrictedKey {
public:
    RestrictedKey(HKEY root, const std::wstring& path, REGSAM view, DWORD allowed) {
        HKEY raw = nullptr;
        if (RegOpenKeyExW(root, path.c_str(), 0, READ_CONTROL | WRITE_DAC | view, &raw) != ERROR_SUCCESS) return;
        key_.Reset(raw);
        DWORD size = 0;
        RegGetKeySecurity(key_.Get(), DACL_SECURITY_INFORMATION, nullptr, &size);
        saved_.resize(size);
        if (size == 0 || RegGetKeySecurity(key_.Get(), DACL_SECURITY_INFORMATION, saved_.data(), &size) != ERROR_SUCCESS) {
            return;
        }
        std::vector<BYTE> user = CurrentUser();
        if (user.empty()) return;
        auto* sid = reinterpret_cast<PSID>(user.data());
        std::vector<BYTE> aclBytes(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
        auto* acl = reinterpret_cast<PACL>(aclBytes.data());
        SECURITY_DESCRIPTOR descriptor{};
        if (!InitializeAcl(acl, static_cast<DWORD>(aclBytes.size()), ACL_REVISION) ||
            !AddAccessAllowedAce(acl, ACL_REVISION, allowed, sid) ||
            !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
            !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
            return;
        }
        applied_ = RegSetKeySecurity(key_.Get(), DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
    }
    ~RestrictedKey() {
        if (applied_) RegSetKeySecurity(key_.Get(), DACL_SECURITY_INFORMATION, saved_.data());
    }
    RestrictedKey(const RestrictedKey&) = delete;
    RestrictedKey& operator=(const RestrictedKey&) = delete;

    bool Applied() const noexcept { return applied_; }

    // Whether the system holds to the narrowed rights: a full-access open of
    // the key is refused. Wine keeps security descriptors on keys; whether
    // it checks them is what this tells.
    static bool Enforced(HKEY root, const std::wstring& path, REGSAM view) {
        HKEY raw = nullptr;
        LONG rc = RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS | view, &raw);
        if (rc == ERROR_SUCCESS) RegCloseKey(raw);
        return rc == ERROR_ACCESS_DENIED;
    }

private:
    static std::vector<BYTE> CurrentUser() {
        HANDLE raw = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
        UniqueHandle token(raw);
        DWORD size = 0;
        GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
        std::vector<BYTE> buffer(size);
        if (size == 0 || !GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return {};
        PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
        std::vector<BYTE> copy(GetLengthSid(sid));
        CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid);
        return copy;
    }

    UniqueHKey key_;
    std::vector<BYTE> saved_;
    bool applied_ = false;
};
