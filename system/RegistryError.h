#pragma once
// The two errors registry access raises: reading a Boolean that is not stored
// as a DWORD, and failing to store a value in a key that did open.

#include <stdexcept>
#include <string>

class RegistryError : public std::runtime_error {
public:
    RegistryError(const std::string& message, std::wstring valueName)
        : std::runtime_error(message), valueName_(std::move(valueName)) {}
    const std::wstring& ValueName() const noexcept { return valueName_; }

private:
    std::wstring valueName_;
};

class RegistryReadError : public RegistryError {
public:
    explicit RegistryReadError(const std::wstring& valueName);
};

class RegistryWriteError : public RegistryError {
public:
    explicit RegistryWriteError(const std::wstring& valueName);
};
