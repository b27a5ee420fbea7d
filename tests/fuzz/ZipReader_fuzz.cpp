// Any bytes as a zip archive: the reader stays inside them, ends, and never
// hands out data that fails its own checks.
//
// Random bytes rarely get past the end record, so each input is also used as a
// list of edits to a sound archive, which takes the fuzzer straight to the
// directory records, local headers and deflate streams.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/ZipReader.h"
#include "support/ZipWriter.h"

namespace {

const std::vector<std::uint8_t>& SoundArchive() {
    static const std::vector<std::uint8_t> archive = [] {
        ZipWriter zip;
        zip.AddFolder("chrome/");
        zip.Add("chrome/content/overlay.xul", "<overlay id=\"a\"><script src=\"a.js\"/></overlay>");
        zip.Add("install.rdf", "<?xml version=\"1.0\"?>", false);
        zip.AddStreamed("defaults/prefs.js", "pref(\"a\", 1);\npref(\"b\", 2);\n");
        zip.Add("Install.RDF", std::string(64, 'z'));
        zip.End().comment = "comment";
        return zip.Finish();
    }();
    return archive;
}

void Read(ZipReader::Bytes archive) {
    const auto directory = ZipReader::ReadDirectory(archive);
    if (!directory) return;
    std::size_t tried = 0;
    for (const ZipReader::Item& item : directory->items) {
        if (++tried > 64) break;
        ZipReader::IsPlainFileName(ZipReader::LeafName(item.name));
        const ZipReader::Extracted extracted = ZipReader::Extract(archive, *directory, item);
        if (extracted.fault != ZipReader::Fault::None && !extracted.data.empty()) std::abort();
        if (extracted.fault == ZipReader::Fault::None &&
            (extracted.data.size() != item.size || ZipWriter::Crc32(std::string(extracted.data.begin(),
                                                                                 extracted.data.end())) != item.crc)) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Read(ZipReader::Bytes(data, size));

    // Edits of three bytes each: a position in the sound archive (two bytes)
    // and the value that goes there. A leading byte of 0xFF cuts the archive
    // to the length in the next two bytes.
    std::vector<std::uint8_t> archive = SoundArchive();
    std::size_t at = 0;
    if (size >= 3 && data[0] == 0xFF) {
        archive.resize(std::min<std::size_t>(archive.size(), data[1] | (data[2] << 8)));
        at = 3;
    }
    for (; at + 3 <= size && !archive.empty(); at += 3) {
        archive[(data[at] | (data[at + 1] << 8)) % archive.size()] = data[at + 2];
    }
    Read(archive);
    return 0;
}
