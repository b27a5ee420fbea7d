/*
 * Composes the messages of the registry errors in UTF-8, while the base class keeps the value name
 * as wide text.
 */
#include "system/RegistryError.h"

#include "system/XString.h"

namespace {
// An empty name means the key's default value, shown without quotes.
std::string Quoted(const std::wstring& name) {
    return name.empty() ? std::string("(Default)") : "\"" + XString::ToUtf8(name) + "\"";
}
}  // namespace

RegistryReadError::RegistryReadError(const std::wstring& valueName)
    : RegistryError("Invalid data type for " + Quoted(valueName), valueName) {}

RegistryWriteError::RegistryWriteError(const std::wstring& valueName)
    : RegistryError("Failed to set data for " + Quoted(valueName), valueName) {}
