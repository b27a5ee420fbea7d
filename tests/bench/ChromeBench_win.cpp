// Benchmark of the Chrome source on a large profile: settings files of about
// 10 MB with 1,000 extensions, all of them listed as toolbars, in each shape
// Chrome has written them in. It prints the listing's time and peak memory
// and the time of one removal, each next to a plain read of the same files,
// and the ratios.
//
//   chrome_bench [rounds]      (default 5)

#include <windows.h>
#include <objbase.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSupport_win.h"
#include "catalogue/ChromeRules.h"
#include "catalogue/ChromeSettingsEdit.h"
#include "catalogue/ExtensionsChrome_win.h"
#include "support/ShellStandIn_win.h"
#include "system/XFile_win.h"
#include "system/XString.h"
#include "system/XSystem_win.h"

namespace fs = std::filesystem;

namespace {

std::string Id(int i) {
    std::string id(32, 'a');
    for (int k = 0, n = i; k < 6; ++k, n /= 16) id[31 - k] = static_cast<char>('a' + n % 16);
    return id;
}

// The settings of one extension as Chrome writes them today: on one line.
std::string CompactMember(int i, const std::string& padding) {
    return "\"" + Id(i) + "\":{\"location\":1,\"manifest\":{\"description\":\"Bench extension " + std::to_string(i) +
           "\",\"key\":\"" + padding + "\",\"name\":\"Bench Toolbar " + std::to_string(i) + "\"},\"path\":\"" + Id(i) +
           "\\\\1.0_0\",\"state\":1}";
}

// The profile's files in one of the shapes Chrome has written them in, each
// about 10 MB with 1,000 extensions, all of them listed as toolbars.
struct Shape {
    const char* name;
    std::vector<std::pair<std::wstring, std::string>> files;  // name in the profile folder, content
};

Shape PrettyShape() {
    std::string ids, blocks;
    const std::string padding(9000, 'x');
    for (int i = 0; i < 1000; ++i) {
        ids += (i ? ", \"" : "\"") + Id(i) + "\"";
        blocks += "         \"" + Id(i) + "\": {\n            \"manifest\": {\n               \"description\": \"Bench "
                  "extension " + std::to_string(i) + "\",\n               \"key\": \"" + padding +
                  "\",\n               \"name\": \"Bench Toolbar " + std::to_string(i) +
                  "\"\n            },\n            \"path\": \"" + Id(i) + "\\\\1.0_0\",\n            \"state\": 1\n"
                  "         }" + (i == 999 ? "\n" : ",\n");
    }
    return {"older Chrome: Preferences pretty-printed",
            {{L"Preferences", "{\n   \"extensions\": {\n      \"ids\": [ " + ids + " ],\n      \"settings\": {\n" +
                                  blocks + "      },\n      \"toolbar\": [ " + ids + " ]\n   }\n}\n"}}};
}

// Pins and the settings with their hashes, as today's Chrome keeps them.
std::string CompactParts(std::string& pins, std::string& macs) {
    std::string members;
    const std::string padding(9000, 'x');
    for (int i = 0; i < 1000; ++i) {
        pins += (i ? ",\"" : "\"") + Id(i) + "\"";
        members += (i ? "," : "") + CompactMember(i, padding);
        macs += std::string(i ? "," : "") + "\"" + Id(i) + "\":\"" + std::string(64, 'F') + "\"";
    }
    return members;
}

Shape CompactShape() {
    std::string pins, macs;
    const std::string members = CompactParts(pins, macs);
    return {"today's Chrome: Preferences on one line",
            {{L"Preferences", "{\"extensions\":{\"pinned_extensions\":[" + pins + "],\"settings\":{" + members +
                                  "}},\"protection\":{\"macs\":{\"extensions\":{\"settings\":{" + macs +
                                  "}}},\"super_mac\":\"" + std::string(64, 'E') + "\"}}"}}};
}

Shape WindowsShape() {
    std::string pins, macs;
    const std::string members = CompactParts(pins, macs);
    return {"today's Chrome on Windows: pins in Preferences, settings in Secure Preferences",
            {{L"Preferences", "{\"extensions\":{\"pinned_extensions\":[" + pins + "]},\"homepage\":\"https://x/\"}"},
             {L"Secure Preferences", "{\"extensions\":{\"settings\":{" + members +
                                         "}},\"protection\":{\"macs\":{\"extensions\":{\"settings\":{" + macs +
                                         "},\"settings_encrypted_hash\":{" + macs + "}}},\"super_mac\":\"" +
                                         std::string(64, 'E') + "\"}}"}}};
}

size_t PlainRead(const fs::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<size_t>(in.gcount());
}

void WriteShape(const fs::path& profile, const Shape& shape) {
    std::error_code ignored;
    for (const wchar_t* name : {L"Preferences", L"Secure Preferences"}) fs::remove(profile / name, ignored);
    for (const auto& [name, text] : shape.files) std::ofstream(profile / name, std::ios::binary) << text;
}

void RunShape(const fs::path& profile, const Shape& shape, int rounds, bool sidePeaks) {
    WriteShape(profile, shape);
    size_t bytes = 0;
    const double readMs = MedianMs(rounds, [&] {
        bytes = 0;
        for (const auto& file : shape.files) bytes += PlainRead(profile / file.first);
    });
    const double readPeak = PeakMiB();
    size_t entries = 0;
    const double listMs = MedianMs(rounds, [&] {
        TExtensionList list;
        GetChromeExtensions(list, true);
        entries = list.size();
    });
    const double listPeak = PeakMiB();
    // Where the listing's time goes: the parse of the files' bytes alone.
    std::vector<double> parseTimes;
    for (int r = 0; r < rounds; ++r) {
        auto start = std::chrono::steady_clock::now();
        for (const auto& file : shape.files) {
            std::vector<std::uint8_t> content;
            content.reserve(file.second.size() + 1);
            content.assign(file.second.begin(), file.second.end());
            ChromeRules::ParsePreferences(std::move(content));
        }
        parseTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(parseTimes.begin(), parseTimes.end());
    const double parseMs = parseTimes[parseTimes.size() / 2];

    std::vector<double> removeTimes;
    bool allRemoved = true;
    for (int r = 0; r < rounds; ++r) {
        WriteShape(profile, shape);
        TExtensionList list;
        GetChromeExtensions(list, true);
        auto start = std::chrono::steady_clock::now();
        allRemoved = list[list.size() / 2]->Remove() && allRemoved;
        removeTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(removeTimes.begin(), removeTimes.end());
    const double removeMs = removeTimes[removeTimes.size() / 2];

    // Where a removal's time goes: the edit of the files' bytes in memory alone.
    const std::string middleId = Id(500);
    const double editMs = MedianMs(rounds, [&] {
        for (const auto& file : shape.files) {
            const std::vector<std::uint8_t> content(file.second.begin(), file.second.end());
            ChromeRules::RemoveExtensionFromSettings(content, middleId, false);
        }
    });

    // What a removal cannot avoid: reading each file it edits and putting a
    // new one in its place (written beside it, flushed, renamed over it).
    WriteShape(profile, shape);
    const double rewriteMs = MedianMs(rounds, [&] {
        for (const auto& file : shape.files) {
            PlainRead(profile / file.first);
            const std::vector<std::uint8_t> raw(file.second.begin(), file.second.end());
            XFile::ReplaceFileContent((profile / file.first).wstring(), raw);
        }
    });

    std::printf("%s: %.1f MB with 1000 extensions, %d rounds\n", shape.name, static_cast<double>(bytes) / 1e6, rounds);
    std::printf("  plain read: median %8.1f ms, peak working set %6.1f MiB\n", readMs, readPeak);
    std::printf("  listing:    median %8.1f ms, peak working set %6.1f MiB (%zu entries)\n", listMs, listPeak, entries);
    std::printf("              of which the parse of the files' bytes %8.1f ms\n", parseMs);
    if (!allRemoved) std::printf("  SOME REMOVALS FAILED: the figures of Remove below measure no removal\n");
    std::printf("  one Remove: median %8.1f ms\n", removeMs);
    std::printf("              of which the edit of the files' bytes in memory %8.1f ms\n", editMs);
    std::printf("  plain read and write-and-replace of the files: median %8.1f ms\n", rewriteMs);
    std::printf("  ratios to the plain read: listing %.1f, Remove %.1f; peak memory %.2f\n", listMs / readMs,
                removeMs / readMs, listPeak / readPeak);
    std::printf("  ratio of Remove to the plain read and write-and-replace: %.2f\n", removeMs / rewriteMs);
    if (sidePeaks) {
        WriteShape(profile, shape);
        const double readSidePeak = SidePeakMiB(rounds, L"read");
        const double listSidePeak = SidePeakMiB(rounds, L"listing");
        PrintSidePeaks("plain read", readSidePeak, "listing", listSidePeak);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const fs::path google = fs::path(XSystem::GetLocalAppDataFolder()) / L"Google";
    const fs::path profile = google / L"Chrome" / L"User Data" / L"Default";
    // A child of the run below, on the Preferences it wrote.
    if (const wchar_t* side = SideAsked(argc, argv)) {
        if (std::wcscmp(side, L"read") == 0) return RunSide(rounds, [&] { PlainRead(profile / L"Preferences"); });
        return RunSide(rounds, [] {
            TExtensionList list;
            GetChromeExtensions(list, true);
        });
    }
    if (fs::exists(google)) {
        std::fprintf(stderr, "this machine has a Google folder of its own; not touching it\n");
        return 1;
    }
    fs::create_directories(profile);
    // A removal changes the profile with the user's rights: a shell stands in
    // for the desktop's where the session has none.
    ShellStandIn shell;
    std::printf("chrome source benchmark\n");
    RunShape(profile, PrettyShape(), rounds, true);
    RunShape(profile, CompactShape(), rounds, false);
    RunShape(profile, WindowsShape(), rounds, false);
    std::error_code ignored;
    fs::remove_all(google, ignored);
    return 0;
}
