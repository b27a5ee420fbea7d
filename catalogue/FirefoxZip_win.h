#pragma once
// Extracting named items of a packed Firefox add-on (a zip archive), flat,
// into a folder; and the start-up registration of the shell's zip folders.

#include <stdexcept>
#include <string>

// The archive or the target folder cannot be used; the message names it:
// "<path> invalid zipfile" or "<path> invalid target folder".
class ZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TShellZip {
public:
    // The names of the items to extract, each enclosed in semicolons, in
    // lower case: ";install.rdf;chrome.manifest;".
    const std::wstring& Filter() const noexcept { return FFilter; }
    void SetFilter(const std::wstring& filter) { FFilter = filter; }

    // The archive's full path.
    const std::wstring& Zipfile() const noexcept { return FZipfile; }
    void SetZipfile(const std::wstring& zipfile) { FZipfile = zipfile; }

    // Copies every item whose name (compared in lower case, with its
    // semicolons) is in Filter into targetFolder (an existing folder whose
    // path ends in "\"), without the archive's folders. The first item of a
    // name in archive order wins; a file already in the target stays. Raises
    // ZipError for an archive or a target folder that cannot be used.
    void Unzip(const std::wstring& targetFolder);

private:
    std::wstring FFilter;
    std::wstring FZipfile;
};

// Starts "regsvr32.exe /s zipfldr.dll" from the system folder, hidden and
// detached, without waiting; run once at every program start.
void RegisterZipFolderHandler() noexcept;
