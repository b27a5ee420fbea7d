// Checks that a test run left the machine whole.
//
//   prefix_guard record FILE   note the places below; fail if the machine is damaged already
//   prefix_guard check FILE    compare with the note; fail naming whatever changed
//
// "Whole" means: the shell link object and a PNG encoder can still be created
// (the classes that every later program needs), and the places the tests seed
// hold the same subkeys and values, by name, in both registry views, as when
// the run began. A test that deletes or leaves behind what it did not own
// changes one of these lists.

#include <windows.h>
// WIN32_LEAN_AND_MEAN leaves out IStream, which the GDI+ headers need.
#include <objidl.h>
#include <shlobj.h>

#include <gdiplus.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/Screenshot_win.h"
#include "system/Handles_win.h"
#include "system/XString.h"

namespace {

enum class List { Subkeys, Values };

struct Place {
    HKEY root;
    const wchar_t* rootName;
    const wchar_t* path;
    List list;
};

const Place kPlaces[] = {
    {HKEY_LOCAL_MACHINE, L"HKLM", L"SOFTWARE\\Classes\\CLSID", List::Subkeys},
    {HKEY_LOCAL_MACHINE, L"HKLM", L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", List::Subkeys},
    {HKEY_CURRENT_USER, L"HKCU", L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", List::Subkeys},
    {HKEY_LOCAL_MACHINE, L"HKLM", L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", List::Values},
    {HKEY_LOCAL_MACHINE, L"HKLM", L"SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar", List::Values},
    {HKEY_CURRENT_USER, L"HKCU", L"SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar", List::Values},
    {HKEY_LOCAL_MACHINE, L"HKLM", L"SOFTWARE\\Google\\Chrome\\Extensions", List::Subkeys},
    {HKEY_CURRENT_USER, L"HKCU", L"SOFTWARE\\Google\\Chrome\\Extensions", List::Subkeys},
    {HKEY_LOCAL_MACHINE, L"HKLM", L"SOFTWARE\\Mozilla\\Firefox\\Extensions", List::Values},
    {HKEY_CURRENT_USER, L"HKCU", L"SOFTWARE\\Quillmere", List::Values},
};

struct View {
    REGSAM bits;
    const wchar_t* name;
};
const View kViews[] = {{KEY_WOW64_32KEY, L"32-bit view"}, {KEY_WOW64_64KEY, L"64-bit view"}};

// A class key of the guard's own in both views, planted before the tests and
// removed after them. Where a view holds no classes at all (a prefix made
// without its 32-bit half), a test that wipes the classes of that view would
// otherwise change nothing the guard can see.
const wchar_t kCanary[] = L"SOFTWARE\\Classes\\CLSID\\{0a11d0e5-9a4d-4c1e-8f7b-71e5c1a55e5d}";

void PlantCanaries() {
    for (const View& view : kViews) {
        HKEY raw = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kCanary, 0, nullptr, 0, KEY_SET_VALUE | view.bits, nullptr, &raw,
                            nullptr) == ERROR_SUCCESS) {
            UniqueHKey key(raw);
            const wchar_t text[] = L"Quillmere test guard";
            RegSetValueExW(key.Get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
        }
    }
}

void RemoveCanaries() {
    for (const View& view : kViews) RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kCanary, view.bits, 0);
}

// One line per place and view: its heading, then the names it holds, sorted.
// A missing key is written as such, so a key left behind shows too.
using Note = std::map<std::string, std::set<std::string>>;

std::set<std::string> Names(const Place& place, const View& view, bool& exists) {
    std::set<std::string> names;
    HKEY raw = nullptr;
    exists = RegOpenKeyExW(place.root, place.path, 0, KEY_READ | view.bits, &raw) == ERROR_SUCCESS;
    if (!exists) return names;
    UniqueHKey key(raw);
    std::vector<wchar_t> name(16384);
    for (DWORD i = 0;; ++i) {
        DWORD chars = static_cast<DWORD>(name.size());
        const LONG status = place.list == List::Subkeys
                                ? RegEnumKeyExW(key.Get(), i, name.data(), &chars, nullptr, nullptr, nullptr, nullptr)
                                : RegEnumValueW(key.Get(), i, name.data(), &chars, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS) break;
        names.insert(XString::ToUtf8(std::wstring(name.data(), chars)));
    }
    return names;
}

Note Take() {
    Note note;
    for (const Place& place : kPlaces) {
        for (const View& view : kViews) {
            bool exists = false;
            std::set<std::string> names = Names(place, view, exists);
            const std::wstring heading = std::wstring(place.rootName) + L"\\" + place.path + L" (" + view.name +
                                         (place.list == List::Subkeys ? L", subkeys)" : L", values)");
            if (!exists) names = {"<no such key>"};
            note[XString::ToUtf8(heading)] = std::move(names);
        }
    }
    return note;
}

void Write(const Note& note, const std::wstring& file) {
    std::ofstream out(std::filesystem::path(file), std::ios::binary);
    for (const auto& [heading, names] : note) {
        out << "#" << heading << "\n";
        for (const auto& name : names) out << name << "\n";
    }
}

Note Read(const std::wstring& file) {
    Note note;
    std::ifstream in(std::filesystem::path(file), std::ios::binary);
    std::string line, heading;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '#') {
            heading = line.substr(1);
            note[heading];
        } else {
            note[heading].insert(line);
        }
    }
    return note;
}

// The classes that programs of every kind create and that vanish first when a
// class registration is wiped.
std::vector<std::string> BrokenClasses() {
    std::vector<std::string> broken;
    IShellLinkW* link = nullptr;
    const HRESULT linkResult =
        CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, reinterpret_cast<void**>(&link));
    if (FAILED(linkResult)) {
        char text[96];
        std::snprintf(text, sizeof text, "the shell link object cannot be created (0x%08lx)",
                      static_cast<unsigned long>(linkResult));
        broken.push_back(text);
    } else {
        link->Release();
    }

    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
        broken.push_back("GDI+ does not start");
        return broken;
    }
    CLSID png{};
    const bool found = Screenshots::PngEncoder(png);
    if (!found) {
        broken.push_back("GDI+ lists no PNG encoder");
    } else {
        // Listing is not enough: the encoder itself must be there to save with.
        IStream* stream = nullptr;
        CreateStreamOnHGlobal(nullptr, TRUE, &stream);
        {
            Gdiplus::Bitmap bitmap(2, 2, PixelFormat32bppARGB);
            if (!stream || bitmap.Save(stream, &png, nullptr) != Gdiplus::Ok) {
                broken.push_back("a PNG picture cannot be saved through GDI+");
            }
        }
        if (stream) stream->Release();
    }
    Gdiplus::GdiplusShutdown(token);
    return broken;
}

// A wiped key loses hundreds of names: the first few say enough.
void Report(const std::string& heading, const std::vector<std::string>& names, const char* what) {
    constexpr size_t kShown = 12;
    for (size_t i = 0; i < names.size() && i < kShown; ++i) {
        std::printf("CHANGED %s: \"%s\" %s\n", heading.c_str(), names[i].c_str(), what);
    }
    if (names.size() > kShown) std::printf("CHANGED %s: and %zu more\n", heading.c_str(), names.size() - kShown);
}

int Usage() {
    std::fprintf(stderr, "usage: prefix_guard record|check FILE\n");
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return Usage();
    const std::wstring action = argv[1];
    const std::wstring file = argv[2];
    if (action != L"record" && action != L"check") return Usage();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const char* bits = sizeof(void*) == 8 ? "64-bit" : "32-bit";

    if (action == L"record") PlantCanaries();
    int status = 0;
    for (const std::string& problem : BrokenClasses()) {
        std::printf("DAMAGED (%s process): %s\n", bits, problem.c_str());
        status = 1;
    }
    const Note now = Take();
    if (action == L"record") {
        Write(now, file);
        if (status != 0) std::printf("the machine was damaged before this run began\n");
    } else {
        const Note before = Read(file);
        if (before.empty()) {
            std::printf("no note of the machine from the start of the run\n");
            status = 1;
        }
        for (const auto& [heading, names] : before) {
            auto it = now.find(heading);
            const std::set<std::string> empty;
            const std::set<std::string>& after = it == now.end() ? empty : it->second;
            std::vector<std::string> gone, left;
            for (const auto& name : names) {
                if (!after.count(name)) gone.push_back(name);
            }
            for (const auto& name : after) {
                if (!names.count(name)) left.push_back(name);
            }
            Report(heading, gone, "is gone");
            Report(heading, left, "was left behind");
            if (!gone.empty() || !left.empty()) status = 1;
        }
    }
    if (action == L"check") RemoveCanaries();
    if (status == 0) std::printf("the machine is whole (%s process, %zu places in both views)\n", bits, now.size() / 2);
    CoUninitialize();
    return status;
}
