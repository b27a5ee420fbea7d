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
    // semicolons) is in Filter into targetFolder (an existing folder; its
    // path normally ends in "\"), without the archive's folders. An item's
    // name is the part after its last "/" or "\", and only that part decides
    // where it is written, so nothing lands outside targetFolder; names that
    // Windows would not take as a plain file (devices, "..", ":") are skipped.
    // The first item of a name in the central directory's order wins; a file
    // or folder already in the target stays. An empty Filter extracts nothing.
    //
    // Raises ZipError "<Zipfile> invalid zipfile", before anything is written,
    // for a file that cannot be opened or whose central directory cannot be
    // believed; and, when an item asked for is encrypted, Zip64, neither
    // stored nor deflated, above 64 MiB, or fails its local header, sizes or
    // CRC. Files written before such an item stay; the item itself leaves
    // nothing, as each file is written under a passing name and moved into
    // place once whole. Raises "<targetFolder> invalid target folder" (the
    // path as given) when that is no folder; the archive is judged first. A
    // file that cannot be written is skipped silently, as the shell's copy
    // would skip it. Messages are UTF-8.
    void Unzip(const std::wstring& targetFolder);

private:
    std::wstring FFilter;
    std::wstring FZipfile;
};

// Starts "regsvr32.exe /s zipfldr.dll" from the system folder, hidden and
// detached, without waiting; run once at every program start, in every mode,
// before anything else. The archives above no longer need the shell's zip
// folders, but other programs may; nothing is reported either way.
void RegisterZipFolderHandler() noexcept;
