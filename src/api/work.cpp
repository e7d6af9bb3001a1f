// The work folder's manifest as the library's record: read by the work
// folder's own reader, its texts shown as the manifest shows them.
#include "base/hex_text.h"
#include "pack/work_manifest.h"
#include "platform/host_path.h"
#include "platform/text.h"
#include "varnex/varnex.h"

namespace varnex {

// Finds the manifest inside the work folder, has read_manifest_file parse it, then copies
// containers, base files and entries in manifest order. Throws Error when the manifest cannot be
// read, so no partly filled Work is returned.
Work read_work(const std::string& work) {
    // Trailing slashes go, but a lone slash stays because it is the root: "work//" becomes "work",
    // "/" stays "/".
    std::string host = host_path(work, TextMode::utf8);
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    if (host.empty()) host = ".";
    // The root already ends in its slash; joining with another would begin the path with "//",
    // which POSIX lets a system treat specially.
    const std::string path = host == "/" ? std::string("/") + kManifestName : host + "/" + kManifestName;
    Manifest m;
    std::string why;
    if (!read_manifest_file(path, m, why)) throw Error(work + "/" + kManifestName + ": " + why);

    Work out;
    out.format = kManifestFormat;
    out.text_mode = m.text == TextMode::utf8 ? "utf8" : "bytes";
    for (const ManifestContainer& c : m.containers) {
        WorkContainer wc;
        // The text follows the manifest's text mode; the hex beside it keeps the exact bytes.
        wc.folder = utf8_of_text(c.folder, m.text);
        wc.folder_hex = hex_text(c.folder);
        wc.mode = mode_name(c.mode);
        for (const ManifestBaseFile& b : c.base)
            wc.base.push_back(WorkBaseFile{utf8_of_text(b.name, m.text), hex_text(b.name), utf8_of_text(b.path, m.text),
                                           hex_text(b.path), b.size, b.sha256});
        wc.included = c.included;
        for (const ManifestEntry& e : c.entries) {
            WorkEntry we;
            we.record = e.record;
            // An entry without a name leaves all three name fields as WorkEntry initialises them.
            if (e.name) {
                we.name = utf8_text(*e.name);
                we.name_hex = hex_text(*e.name);
                we.name_bytes = *e.name;
            }
            we.result = e.result;
            we.size = e.size;
            we.sha256 = e.sha256;
            we.error = e.error;
            we.left_out = e.left_out;
            we.replaced_by = e.replaced_by;
            wc.entries.push_back(std::move(we));
        }
        out.containers.push_back(std::move(wc));
    }
    return out;
}

}  // namespace varnex
