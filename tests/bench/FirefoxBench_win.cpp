// Benchmark of the Firefox scan on a heavy user: 20 profiles with 50 add-ons
// each (one in four packed, one in ten a toolbar with an icon). It prints the
// scan's time and peak memory next to a plain walk that only lists the same
// folders and reads the same files (manifests, XUL files, packed archives
// whole) without judging anything, and the ratio of the two. Then the same
// for today's Firefox: 20 profiles with 50 packed WebExtensions each, listed
// in each profile's extensions.json, one in ten with its button on the
// toolbar, next to a walk that reads extensions.json, prefs.js and every
// packed file whole.
//
//   firefox_bench [rounds]      (default 5; builds the tree, measures, deletes it)

#include <objbase.h>
#include <psapi.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchSupport_win.h"
#include "catalogue/ExtensionsFirefox_win.h"
#include "catalogue/FirefoxWebExtensions_win.h"
#include "support/IconFixtures_win.h"
#include "support/TempFolder_win.h"
#include "support/ZipWriter.h"

namespace fs = std::filesystem;

namespace {

// The two sizes give 20 x 50 = 1,000 add-ons, numbered 0 to 999 across the profiles. The shares
// taken below come out whole with that total: 250 packed, 100 toolbars, 50 that are both. Keep it
// a multiple of 20, or the counts printed at the end no longer match the tree.
constexpr int kProfiles = 20;
constexpr int kAddOnsPerProfile = 50;

// Makes the missing parent folders first, so callers can write files in any order. Binary mode
// keeps archives and pictures byte for byte and leaves "\n" as it is. The stream is a temporary,
// so the file is closed before the function returns.
void WriteFile(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

// The install manifest of an old-style add-on. The flag swaps a single element, and the rest is
// alike for both kinds, so their manifests cost about the same to parse.
std::string Rdf(const std::string& name, bool toolbar) {
    std::string rdf = R"(<?xml version="1.0" encoding="UTF-8"?>
<RDF xmlns="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns:em="http://www.mozilla.org/2004/em-rdf#">
  <Description about="urn:mozilla:install-manifest">
    <em:id>)" + name + R"(@bench.example</em:id>
    <em:version>1.0</em:version>
    <em:type>2</em:type>
    <em:name>)" + name +
                      R"(</em:name>
    <em:description>A benchmark add-on with a description of ordinary length.</em:description>
    <em:creator>Bench</em:creator>
)";
    rdf += toolbar ? "    <em:iconURL>chrome://bench/skin/icon.png</em:iconURL>\n"
                   : "    <em:updateURL>http://bench.mozdev.org/update.rdf</em:updateURL>\n";
    rdf += R"(    <em:targetApplication><Description>
      <em:id>{ec8030f7-c20a-464f-9b0e-13a3a9e97384}</em:id><em:minVersion>3.0</em:minVersion><em:maxVersion>9.*</em:maxVersion>
    </Description></em:targetApplication>
    <em:localized><Description><em:locale>de-DE</em:locale><em:name>Deutsch</em:name></Description></em:localized>
    <em:localized><Description><em:locale>en-US</em:locale><em:name>)" +
           name + R"(</em:name></Description></em:localized>
  </Description>
</RDF>
)";
    return rdf;
}

// Maps the chrome addresses to folders relative to the add-on's root: "content" to chrome/content/
// and "skin" to chrome/skin/. The paths Build writes have to agree with these lines, in the
// archives and in the folders alike.
const std::string kManifest =
    "content bench chrome/content/\nskin bench classic/1.0 chrome/skin/\n"
    "overlay chrome://browser/content/browser.xul chrome://bench/content/overlay.xul\n";

// About 2 KB of overlay text, nearly all of it the 40 script lines. The same text also fills the
// script parts in the archives, where it only adds bulk.
std::string Xul(bool toolbar) {
    std::string xul = "<?xml version=\"1.0\"?>\n<overlay id=\"bench\">\n";
    for (int i = 0; i < 40; ++i) xul += "  <script src=\"chrome://bench/content/part" + std::to_string(i) + ".js\"/>\n";
    xul += toolbar ? "  <toolbox><toolbar id=\"bench-bar\"></toolbar></toolbox>\n" : "  <menupopup id=\"bench\"/>\n";
    return xul + "</overlay>\n";
}

// What both the walks and the scans work on. A child run fills in just the folder and the
// profiles; toolbars stays 0 there, which does no harm because the measured functions do not read
// it.
struct Tree {
    std::wstring firefox;  // ends in "\"
    // Each path ends in a backslash, since the walks append "extensions\" or a file name directly.
    std::vector<std::wstring> profiles;
    // Counted while the tree is built, and compared at the end of wmain with what the scan listed.
    int toolbars = 0;
};

// Writes the old-style tree. A toolbar add-on differs from the others in its name, its icon
// address and its icon file; the overlay is the same for both kinds.
Tree Build(const fs::path& root, const std::string& png) {
    Tree tree;
    tree.firefox = (root / L"Firefox").wstring() + L"\\";
    std::string ini = "[General]\nStartWithLastProfile=1\n\n";
    for (int p = 0; p < kProfiles; ++p) {
        const std::string folder = "Profiles/bench" + std::to_string(p) + ".default";
        ini += "[Profile" + std::to_string(p) + "]\nName=bench" + std::to_string(p) + "\nIsRelative=1\nPath=" + folder +
               "\n\n";
        const fs::path extensions = fs::path(tree.firefox) / folder / L"extensions";
        fs::create_directories(extensions);
        for (int i = 0; i < kAddOnsPerProfile; ++i) {
            // A number unique over all profiles, so ids never repeat: profile 3, add-on 7 is 3 *
            // 50 + 7 = 157. It also decides the kind: 157 is neither packed nor a toolbar, 20 is
            // both, 10 is an unpacked toolbar.
            const int k = p * kAddOnsPerProfile + i;
            const bool packed = k % 4 == 0;
            const bool toolbar = k % 10 == 0;
            tree.toolbars += toolbar;
            const std::string name = (toolbar ? "Bench Toolbar " : "Bench Add-on ") + std::to_string(k);
            const std::string id = "addon" + std::to_string(k) + "@bench.example";
            if (packed) {
                ZipWriter zip;
                zip.Add("install.rdf", Rdf(name, toolbar));
                zip.Add("chrome.manifest", kManifest);
                zip.Add("chrome/content/overlay.xul", Xul(false));
                // The script parts make up most of the archive's members. The plain walk pays for
                // them because it reads the archive whole.
                for (int j = 0; j < 20; ++j) zip.Add("chrome/content/part" + std::to_string(j) + ".js", Xul(false));
                if (toolbar) zip.Add("chrome/skin/icon.png", png, false);
                const std::vector<std::uint8_t> bytes = zip.Finish();
                WriteFile(extensions / (id + ".xpi"), std::string(bytes.begin(), bytes.end()));
            } else {
                const fs::path folder = extensions / id;
                WriteFile(folder / L"install.rdf", Rdf(name, toolbar));
                WriteFile(folder / L"chrome.manifest", kManifest);
                WriteFile(folder / L"chrome" / L"content" / L"overlay.xul", Xul(false));
                // A second XUL file, so the walk's search for *.xul finds two in each unpacked
                // add-on.
                WriteFile(folder / L"chrome" / L"content" / L"options.xul", Xul(false));
                if (toolbar) WriteFile(folder / L"chrome" / L"skin" / L"icon.png", png);
            }
        }
    }
    // Has to be on disk before the next line, which is given nothing but the Firefox folder to
    // find the profiles by.
    WriteFile(fs::path(tree.firefox) / L"profiles.ini", ini);
    tree.profiles = GetFirefoxProfiles(tree.firefox);
    return tree;
}

// Today's Firefox: each profile's extensions.json names its packed
// WebExtensions, and prefs.js places one in ten on the toolbar.
Tree BuildWebExtensions(const fs::path& root, const std::string& png) {
    Tree tree;
    // A folder of its own beside the first tree, so neither scan sees the other's profiles.
    tree.firefox = (root / L"WebFirefox").wstring() + L"\\";
    std::string ini = "[General]\nStartWithLastProfile=1\n\n";
    for (int p = 0; p < kProfiles; ++p) {
        const std::string folder = "Profiles/web" + std::to_string(p) + ".default";
        ini += "[Profile" + std::to_string(p) + "]\nName=web" + std::to_string(p) + "\nIsRelative=1\nPath=" + folder +
               "\n\n";
        const fs::path profile = fs::path(tree.firefox) / folder;
        fs::create_directories(profile / L"extensions");
        std::string addons, placed;
        for (int i = 0; i < kAddOnsPerProfile; ++i) {
            const int k = p * kAddOnsPerProfile + i;
            const bool toolbar = k % 10 == 0;
            tree.toolbars += toolbar;
            const std::string id = "web" + std::to_string(k) + "@bench.example";
            ZipWriter zip;
            // Every manifest asks for the navigation bar, so this file does not tell the one in
            // ten apart; only prefs.js does. The name and description are placeholders, resolved
            // through the messages file of the default locale, "en".
            zip.Add("manifest.json", "{\"manifest_version\":2,\"name\":\"__MSG_name__\",\"description\":"
                                     "\"__MSG_description__\",\"version\":\"1.0\",\"default_locale\":\"en\","
                                     "\"browser_action\":{\"default_area\":\"navbar\"},\"icons\":{\"16\":"
                                     "\"icons/16.png\",\"32\":\"icons/32.png\",\"48\":\"icons/48.png\"},"
                                     "\"browser_specific_settings\":{\"gecko\":{\"id\":\"" + id + "\"}}}");
            zip.Add("_locales/en/messages.json", "{\"name\":{\"message\":\"Bench WebExtension " + std::to_string(k) +
                                                     "\"},\"description\":{\"message\":\"A benchmark add-on.\"}}");
            zip.Add("_locales/de/messages.json", "{\"name\":{\"message\":\"Erweiterung\"}}");
            for (const char* size : {"16", "32", "48"}) zip.Add(std::string("icons/") + size + ".png", png, false);
            for (int j = 0; j < 20; ++j) zip.Add("scripts/part" + std::to_string(j) + ".js", Xul(false));
            const std::vector<std::uint8_t> bytes = zip.Finish();
            const fs::path file = profile / L"extensions" / (id + ".xpi");
            WriteFile(file, std::string(bytes.begin(), bytes.end()));
            std::string path;
            // The path goes into a JSON string, so each backslash is doubled: C:\a\b is written as
            // C:\\a\\b.
            for (char c : file.string()) path += c == '\\' ? std::string("\\\\") : std::string(1, c);
            addons += std::string(i ? "," : "") + "{\"id\":\"" + id + "\",\"version\":\"1.0\",\"type\":\"extension\","
                      "\"defaultLocale\":{\"name\":\"Bench WebExtension " + std::to_string(k) +
                      "\"},\"active\":true,\"path\":\"" + path + "\",\"installTelemetryInfo\":{\"source\":"
                      "\"app-profile\",\"method\":\"sideload\"},\"location\":\"app-profile\"}";
            if (toolbar) placed += ",\\\"web" + std::to_string(k) + "_bench_example-browser-action\\\"";
        }
        WriteFile(profile / L"extensions.json", "{\"schemaVersion\":37,\"addons\":[" + addons + "]}");
        WriteFile(profile / L"prefs.js", "user_pref(\"browser.uiCustomization.state\", \"{\\\"placements\\\":"
                                         "{\\\"nav-bar\\\":[\\\"urlbar-container\\\"" + placed +
                                         "],\\\"unified-extensions-area\\\":[]}}\");\n");
    }
    WriteFile(fs::path(tree.firefox) / L"profiles.ini", ini);
    tree.profiles = GetFirefoxProfiles(tree.firefox);
    return tree;
}

// Reads to the end in 64 KB pieces and keeps only the count, so the walk's memory does not grow
// with the file. A file that cannot be opened counts as 0 bytes, and a failed read ends the count
// where it stands.
size_t ReadWhole(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    char buffer[64 * 1024];
    size_t total = 0;
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) total += read;
    CloseHandle(file);
    return total;
}

// Calls visit with the name and whether it is a folder, for each match of the pattern except "."
// and "..". If nothing matches or the folder is missing, visit is not called.
template <typename Visit>
void ListFolder(const std::wstring& pattern, Visit visit) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    // FindFirstFileW has already delivered the first match, so it is handled before the next one
    // is asked for.
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") visit(name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// What the scan reads, without any of its decisions: profiles.ini, every
// "extensions" folder, every add-on's manifests and XUL files, every packed
// archive read once whole.
size_t PlainWalk(const Tree& tree) {
    size_t bytes = ReadWhole(tree.firefox + L"profiles.ini");
    for (const std::wstring& profile : tree.profiles) {
        const std::wstring extensions = profile + L"extensions\\";
        ListFolder(extensions + L"*", [&](const std::wstring& name, bool folder) {
            const std::wstring path = extensions + name;
            // A plain file in "extensions" is a packed add-on. For the tree Build makes, the walk
            // reads 250 archives, four files in each of 750 folders and profiles.ini: 3,251 files.
            if (!folder) {
                bytes += ReadWhole(path);
                return;
            }
            bytes += ReadWhole(path + L"\\install.rdf");
            bytes += ReadWhole(path + L"\\chrome.manifest");
            const std::wstring content = path + L"\\chrome\\content\\";
            ListFolder(content + L"*.xul", [&](const std::wstring& xul, bool) { bytes += ReadWhole(content + xul); });
        });
    }
    return bytes;
}

// Looks the profiles up again instead of taking tree.profiles, so finding them is part of the
// measured time. The walk uses the ready list and only reads profiles.ini.
size_t Scan(const Tree& tree) {
    TExtensionList list;
    GetProfileFirefoxExtensions(GetFirefoxProfiles(tree.firefox), list, true);
    return list.size();
}

// What the WebExtension scan reads, without its decisions: profiles.ini, each
// profile's extensions.json and prefs.js, every packed file once whole.
size_t PlainWebWalk(const Tree& tree) {
    size_t bytes = ReadWhole(tree.firefox + L"profiles.ini");
    for (const std::wstring& profile : tree.profiles) {
        bytes += ReadWhole(profile + L"extensions.json") + ReadWhole(profile + L"prefs.js");
        const std::wstring extensions = profile + L"extensions\\";
        ListFolder(extensions + L"*.xpi", [&](const std::wstring& name, bool) { bytes += ReadWhole(extensions + name); });
    }
    return bytes;
}

// Finds the profiles afresh, as Scan does. The size returned is later held against the number of
// buttons placed in prefs.js.
size_t WebScan(const Tree& tree) {
    TExtensionList list;
    GetWebExtensions(GetFirefoxProfiles(tree.firefox), list, true);
    return list.size();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // An argument that is not a number turns into 0 and is raised to 1, so the medians always have
    // at least one round.
    const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
    // Done before the branch below, so that a child run has COM set up just as the main run does.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // A child of the run below, on the tree it built: its Firefox folder is the argument.
    std::wstring firefox;
    // A child measures one side and returns here, before anything is built. The names must match
    // those passed to SidePeakMiB further down; any name other than the three compared, "scan"
    // among them, runs the old-style scan.
    if (const wchar_t* side = SideAsked(argc, argv, &firefox)) {
        Tree tree;
        tree.firefox = firefox;
        tree.profiles = GetFirefoxProfiles(firefox);
        if (std::wcscmp(side, L"walk") == 0) return RunSide(rounds, [&] { PlainWalk(tree); });
        if (std::wcscmp(side, L"webwalk") == 0) return RunSide(rounds, [&] { PlainWebWalk(tree); });
        if (std::wcscmp(side, L"webscan") == 0) return RunSide(rounds, [&] { WebScan(tree); });
        return RunSide(rounds, [&] { Scan(tree); });
    }
    // Holds both trees and has to outlive every child run, because the children read the same
    // folders.
    TempFolder root;
    const std::wstring pngFile = (root.Path() / L"icon.png").wstring();
    // A checkerboard, blue where x + y is even and red where it is odd. This one 32 x 32 picture
    // serves as every icon, also under the names 16.png and 48.png.
    IconFixtures::SavePicture(
        pngFile, 32, 32, [](int x, int y) { return (x + y) % 2 ? IconFixtures::Red : IconFixtures::Blue; },
        L"image/png");
    std::ifstream pngIn(fs::path(pngFile), std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration.
    const std::string png((std::istreambuf_iterator<char>(pngIn)), std::istreambuf_iterator<char>());
    const Tree tree = Build(root.Path(), png);

    size_t bytes = PlainWalk(tree);  // warm-up: the file system's own caches
    const double bareMs = MedianMs(rounds, [&] { bytes = PlainWalk(tree); });
    // A process's peak only ever rises, so this must be read before the first scan. The later
    // scanPeak covers everything up to that point, the building and the walk included; the child
    // runs give each side's peak by itself.
    const double barePeak = PeakMiB();
    // An unmeasured first scan, the counterpart of the walk's warm-up.
    size_t entries = Scan(tree);
    const double scanMs = MedianMs(rounds, [&] { entries = Scan(tree); });
    const double scanPeak = PeakMiB();
    // Where the time goes in a packed add-on, as the scan reads it: its
    // manifests straight from the archive, and a toolbar's icon from it too.
    const std::wstring packed = tree.profiles.front() + L"extensions\\addon0@bench.example.xpi";
    // Add-on 0 is both packed and a toolbar, so one archive serves both figures. The path relies
    // on the first profile listed being bench0. A single pass is short, hence five times the
    // rounds, 25 by default.
    const double packedMs = MedianMs(rounds * 5, [&] { TFirefoxExtension addOn(packed); });
    // Opens the add-on again on each pass, so this figure contains the one above; the icon alone
    // is the difference.
    const double packedIconMs = MedianMs(rounds * 5, [&] {
        TFirefoxExtension addOn(packed);
        addOn.ExtractIcon();
    });
    const int packedAddOns = kProfiles * kAddOnsPerProfile / 4;

    std::printf("Firefox scan benchmark: %d profiles x %d add-ons (1 in 4 packed, %d toolbars), %d rounds\n", kProfiles,
                kAddOnsPerProfile, tree.toolbars, rounds);
    std::printf("  plain walk: median %8.1f ms, peak working set %6.1f MiB (%zu bytes read)\n", bareMs, barePeak,
                bytes);
    std::printf("  scan:       median %8.1f ms, peak working set %6.1f MiB (%zu toolbars listed)\n", scanMs, scanPeak,
                entries);
    // Half the toolbars are packed: a number divisible by both 10 and 4 is divisible by 20, which
    // gives 50 of the 100.
    std::printf("              one packed add-on's manifests from its archive %6.1f ms (%d per scan),"
                " with its icon %6.1f ms (%d per scan)\n",
                packedMs, packedAddOns, packedIconMs, tree.toolbars / 2);
    std::printf("  ratio scan/walk: time %.2f, peak memory %.2f\n", scanMs / bareMs, scanPeak / barePeak);
    PrintSidePeaks("plain walk", SidePeakMiB(rounds, L"walk", tree.firefox), "scan",
                   SidePeakMiB(rounds, L"scan", tree.firefox));

    // Built only now, so that making it adds nothing to the times and peaks taken above.
    const Tree web = BuildWebExtensions(root.Path(), png);
    size_t webBytes = PlainWebWalk(web);
    size_t webEntries = WebScan(web);
    // The ratio is taken over the rounds, so it need not equal secondMs divided by firstMs.
    const Paired webTimes =
        PairedMs(rounds, [&] { webBytes = PlainWebWalk(web); }, [&] { webEntries = WebScan(web); });
    std::printf("WebExtensions: %d profiles x %d packed add-ons in extensions.json (%d on the toolbar), %d rounds\n",
                kProfiles, kAddOnsPerProfile, web.toolbars, rounds);
    std::printf("  plain walk: median %8.1f ms (%zu bytes read)\n", webTimes.firstMs, webBytes);
    std::printf("  scan:       median %8.1f ms (%zu toolbars listed)\n", webTimes.secondMs, webEntries);
    std::printf("  ratio scan/walk: time %.2f (the median of the rounds, each side run in turn)\n", webTimes.ratio);
    PrintSidePeaks("plain walk", SidePeakMiB(rounds, L"webwalk", web.firefox), "scan",
                   SidePeakMiB(rounds, L"webscan", web.firefox));
    // The exit code judges the counts, not the speed: each scan must list exactly as many entries
    // as its tree has toolbars, 100 and 100. The figures are printed either way.
    const bool listed = entries == static_cast<size_t>(tree.toolbars) && webEntries == static_cast<size_t>(web.toolbars);
    return listed ? 0 : 1;
}
