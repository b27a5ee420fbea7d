// Benchmark of the Chrome source on a large profile: a Preferences file of
// about 10 MB with 1,000 extensions, all of them listed as toolbars. It prints
// the listing's time and peak memory and the time of one removal, each next
// to a plain read of the same file, and the ratios.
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
#include "catalogue/ExtensionsChrome_win.h"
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

std::string MakePreferences() {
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
    return "{\n   \"extensions\": {\n      \"ids\": [ " + ids + " ],\n      \"settings\": {\n" + blocks +
           "      },\n      \"toolbar\": [ " + ids + " ]\n   }\n}\n";
}

size_t PlainRead(const fs::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<size_t>(in.gcount());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const fs::path google = fs::path(XSystem::GetLocalAppDataFolder()) / L"Google";
    const fs::path preferences = google / L"Chrome" / L"User Data" / L"Default" / L"Preferences";
    // A child of the run below, on the Preferences it wrote.
    if (const wchar_t* side = SideAsked(argc, argv)) {
        if (std::wcscmp(side, L"read") == 0) return RunSide(rounds, [&] { PlainRead(preferences); });
        return RunSide(rounds, [] {
            TExtensionList list;
            GetChromeExtensions(list, true);
        });
    }
    if (fs::exists(google)) {
        std::fprintf(stderr, "this machine has a Google folder of its own; not touching it\n");
        return 1;
    }
    fs::create_directories(preferences.parent_path());
    const std::string text = MakePreferences();
    auto writePreferences = [&] { std::ofstream(preferences, std::ios::binary) << text; };
    writePreferences();

    size_t bytes = PlainRead(preferences);
    const double readMs = MedianMs(rounds, [&] { bytes = PlainRead(preferences); });
    const double readPeak = PeakMiB();
    size_t entries = 0;
    const double listMs = MedianMs(rounds, [&] {
        TExtensionList list;
        GetChromeExtensions(list, true);
        entries = list.size();
    });
    const double listPeak = PeakMiB();
    // Where the listing's time goes: the parse of the file's bytes alone.
    std::vector<double> parseTimes;
    for (int r = 0; r < rounds; ++r) {
        std::vector<std::uint8_t> file;
        file.reserve(text.size() + 1);
        file.assign(text.begin(), text.end());
        auto start = std::chrono::steady_clock::now();
        ChromeRules::ParsePreferences(std::move(file));
        parseTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(parseTimes.begin(), parseTimes.end());
    const double parseMs = parseTimes[parseTimes.size() / 2];

    std::vector<double> removeTimes;
    for (int r = 0; r < rounds; ++r) {
        writePreferences();
        TExtensionList list;
        GetChromeExtensions(list, true);
        auto start = std::chrono::steady_clock::now();
        list[list.size() / 2]->Remove();
        removeTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(removeTimes.begin(), removeTimes.end());
    const double removeMs = removeTimes[removeTimes.size() / 2];

    // Where a removal's time goes: the edit of the file's bytes in memory alone.
    const std::vector<std::uint8_t> fileBytes(text.begin(), text.end());
    const std::wstring middleId = XString::FromUtf8(Id(500));
    const double editMs = MedianMs(rounds, [&] { ChromeRules::RemoveFromPreferences(fileBytes, middleId); });

    // What a removal cannot avoid: reading the file and putting a new one in
    // its place (written beside it, flushed, renamed over it).
    const std::vector<std::uint8_t> raw(text.begin(), text.end());
    const double rewriteMs = MedianMs(rounds, [&] {
        PlainRead(preferences);
        XFile::ReplaceFileContent(preferences.wstring(), raw);
    });

    writePreferences();
    const double readSidePeak = SidePeakMiB(rounds, L"read");
    const double listSidePeak = SidePeakMiB(rounds, L"listing");

    std::error_code ignored;
    fs::remove_all(google, ignored);

    std::printf("chrome source benchmark: Preferences of %.1f MB with 1000 extensions, %d rounds\n",
                static_cast<double>(bytes) / 1e6, rounds);
    std::printf("  plain read: median %8.1f ms, peak working set %6.1f MiB\n", readMs, readPeak);
    std::printf("  listing:    median %8.1f ms, peak working set %6.1f MiB (%zu entries)\n", listMs, listPeak, entries);
    std::printf("              of which the parse of the file's bytes %8.1f ms\n", parseMs);
    std::printf("  one Remove: median %8.1f ms\n", removeMs);
    std::printf("              of which the edit of the file's bytes in memory %8.1f ms\n", editMs);
    std::printf("  plain read and write-and-replace: median %8.1f ms\n", rewriteMs);
    std::printf("  ratios to the plain read: listing %.1f, Remove %.1f; peak memory %.2f\n", listMs / readMs,
                removeMs / readMs, listPeak / readPeak);
    std::printf("  ratio of Remove to the plain read and write-and-replace: %.2f\n", removeMs / rewriteMs);
    PrintSidePeaks("plain read", readSidePeak, "listing", listSidePeak);
    return 0;
}
