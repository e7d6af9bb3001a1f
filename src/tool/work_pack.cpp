/*
 * Compares the folders of a work directory with what its manifest recorded, and rebuilds
 * containers from the folders that changed. Status and pack take the same path: the manifest is
 * loaded, each base file is read and checked against it, the folder is compared with the recorded
 * entries, and only a folder that differs goes through pack's steps in memory. Status reports the
 * result per container and writes no files. Pack checks every base and the output directory before
 * rebuilding, and starts writing only when no container was refused and no output would land on an
 * input.
 */
#include "tool/work_pack.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "base/folded_names.h"
#include "base/path_rule.h"
#include "base/hex_text.h"
#include "base/printable.h"
#include "drivers/container_mode.h"
#include "drivers/data_file_run.h"
#include "output/output_set.h"
#include "pack/finding_text.h"
#include "pack/pack.h"
#include "base/heap.h"
#include "platform/file_system.h"
#include "platform/sha256.h"
#include "tool/pack_report.h"
#include "tool/work_files.h"
#include "pack/work_manifest.h"

namespace varnex {
namespace {

struct Work {
    Manifest manifest;
    std::string host;  // WORK on the host
};

// The file is opened by its host path, but the error shows the path as the user typed it. On false
// the message is already in err, so callers just return.
bool load_work(const WorkOptions& options, Work& work, std::ostream& err) {
    const TextMode dos = options.text;
    work.host = work_host_path(options.work, dos);
    const std::string path = below(work.host, kManifestName);
    std::string why;
    if (read_manifest_file(path, work.manifest, why)) return true;
    err << "varnex-tool: " << printable(below(options.work, kManifestName), options.text) << ": " << why << "\n";
    return false;
}

// A container's base as read now, checked against the manifest.
struct HeldBase {
    // The first three vectors run parallel to the manifest's base list: index k is the same file
    // in each. Problems is not parallel; it holds at most one line per file and is empty when the
    // base fits.
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<std::string> hosts;
    std::vector<FileIdentity> identities;
    std::vector<std::string> problems;  // a line for each file that is missing or differs
};

// Goes on after a bad file, so that one run names every base file that is missing or changed.
HeldBase read_base(const ManifestContainer& c, const WorkOptions& options) {
    HeldBase held;
    const TextMode dos = options.text;
    for (size_t k = 0; k < c.base.size(); ++k) {
        const ManifestBaseFile& want = c.base[k];
        // In DIR by name, found whatever the case of its letters, as every
        // path typed is (a game copied to a disk that lower-cased it).
        const std::string host =
            options.base_dir ? work_host_path(*options.base_dir + "/" + want.name, dos) : want.path;
        ManifestBaseFile now;
        std::vector<uint8_t> bytes;
        std::string why;
        const std::string shown = printable(host, options.text);
        if (!read_base_file(host, dos, base_file_limit(c.mode, k), now, bytes, why)) {
            // The checks run from the coarsest to the finest and stop at the first that fails: a
            // file of 1001 bytes where the manifest says 1000 gets the size line only, and the
            // digest line can therefore say that the size is the same.
            held.problems.push_back(shown + ": the base file cannot be read: " + why);
        } else if (now.size != want.size) {
            held.problems.push_back(shown + ": the base file has " + std::to_string(now.size) +
                                    " bytes, the manifest says " + std::to_string(want.size) +
                                    ": it changed since unpack");
        } else if (now.sha256 != want.sha256) {
            held.problems.push_back(shown + ": the base file's SHA-256 is not the manifest's (same size): it changed "
                                            "since unpack");
        }
        // Pushed for a file that failed too, with whatever was read of it; skipping it would shift
        // the index of the files after it.
        FileIdentity id;
        file_identity(host, id);
        held.hosts.push_back(host);
        held.identities.push_back(id);
        held.bytes.push_back(std::move(bytes));
    }
    return held;
}

// The folder against the files unpack wrote.
struct FolderState {
    // Test this first: when it is false, as_unpacked still has its initial true and says nothing
    // about the folder.
    bool readable = true;
    std::string why;
    std::vector<ListedFile> listed;
    // A file that is gone does not clear as_unpacked, so a folder with deletions only has
    // as_unpacked true and names here.
    std::vector<std::string> missing;  // names from data of files unpack wrote that are gone
    bool as_unpacked = true;           // every file is one unpack wrote, as it wrote it
};

// Compares each listed file by name, then type and size, and takes its digest only when those
// agree, so a file whose size changed is never read here.
FolderState look_at_folder(const ManifestContainer& c, const std::string& folder_host, TextMode text) {
    FolderState s;
    if (!list_directory(folder_host, s.listed)) {
        s.readable = false;
        s.why = std::strerror(errno);
        return s;
    }
    // Keyed by host name because the listing gives host names. Entries lacking a name, digest or
    // size, and those with replaced_by set, have no file to compare with and are left out.
    std::map<std::string, const ManifestEntry*> written;  // by host name
    for (const ManifestEntry& e : c.entries)
        if (e.name && e.sha256 && e.size && !e.replaced_by) written[host_name(*e.name, text)] = &e;
    std::set<std::string> seen;
    for (const ListedFile& f : s.listed) {
        const auto it = written.find(f.name);
        if (it == written.end()) {
            s.as_unpacked = false;
            continue;
        }
        // Noted before the size and digest are compared: a file that was edited is still present
        // and must not be listed as missing.
        seen.insert(f.name);
        if (f.type != ListedType::regular || f.size != *it->second->size) {
            s.as_unpacked = false;
            continue;
        }
        // A file that cannot be read counts as changed, which sends the folder on to pack's steps
        // instead of passing it as unpacked.
        std::vector<uint8_t> bytes;
        if (read_whole_file(f.path, static_cast<size_t>(f.size), bytes) != WholeFile::read ||
            sha256_hex(bytes) != *it->second->sha256)
            s.as_unpacked = false;
    }
    // What is left are recorded files that the listing did not have; they are reported by the
    // manifest's name, not the host's.
    for (const auto& [host, e] : written)
        if (!seen.contains(host)) s.missing.push_back(*e->name);
    return s;
}

// The folder's files for pack's steps, read when a step needs them.
class FolderReader final : public DirReader {
public:
    // Looks the path up with at(), which throws for an unknown name, so paths must hold every file
    // handed to pack. The limit is printed in MiB by shifting 20 bits: 67108864 bytes would read
    // as 64.
    std::optional<Bytes> read(const DirFile& file, std::string& why) const override {
        Bytes bytes;
        switch (read_whole_file(paths.at(file.host), kHeapBudget, bytes)) {
            case WholeFile::read: return bytes;
            case WholeFile::too_large:
                why = "it is more than the " + std::to_string(kHeapBudget >> 20) + " MiB that varnex holds of any entry";
                break;
            case WholeFile::cut_short: why = "the file was cut short while pack read it (another program is changing it)"; break;
            case WholeFile::failed: why = std::string("the file cannot be read: ") + std::strerror(errno); break;
        }
        return std::nullopt;
    }
    bool holds(const DirFile& file, std::span<const uint8_t> bytes) const override {
        return file_holds(paths.at(file.host), bytes);
    }
    // From a file's host name to its full path; rebuild() fills it before pack's steps run.
    std::map<std::string, std::string, std::less<>> paths;
};

PackMode pack_mode(ManifestMode m) {
    return m == ManifestMode::data ? PackMode::data : m == ManifestMode::gr ? PackMode::shared : PackMode::pair;
}

// A finding's words without its subject, which the line names already.
std::string finding_words(Finding f, TextMode mode) {
    // f is a copy, so the caller's finding keeps its subject and can still pass it on beside these
    // words.
    f.subject = {};
    return finding_text(f, mode);
}

// A container of the work folder run through pack's steps in memory.
struct Rebuild {
    // input.reader points at the reader member of this same object, so a Rebuild must stay where
    // it is once rebuild() has filled it. That is why pack keeps each one behind a unique_ptr.
    PackInput input;
    FolderReader reader;
    PackOutcome outcome;
    std::vector<Bytes> rebuilt;

    // The files pack writes for it: its name and bytes each.
    std::vector<OutputFile> outputs() const {
        // An empty or absent rebuilt[k] means that base file k came out unchanged; it is still
        // listed, with the base's own bytes, so the container's written files go out as a set. The
        // spans point into this object, which must outlive the result.
        std::vector<OutputFile> files;
        for (size_t k = 0; k < input.base.size(); ++k) {
            if (!input.base[k].written) continue;
            const bool fresh = k < rebuilt.size() && !rebuilt[k].empty();
            files.push_back(OutputFile{input.base[k].name, fresh ? std::span<const uint8_t>(rebuilt[k])
                                                                 : std::span<const uint8_t>(input.base[k].bytes)});
        }
        return files;
    }
    // True when at least one base file was rebuilt. Outputs() alone does not tell, since it also
    // lists unchanged files.
    bool changed() const {
        for (const Bytes& b : rebuilt)
            if (!b.empty()) return true;
        return false;
    }
};

// Moves the base bytes out of held, so it can run once per HeldBase; the hosts and identities stay
// behind for later use. The results are left in r.outcome and r.rebuilt.
void rebuild(const ManifestContainer& c, HeldBase& held, const FolderState& folder, TextMode text, Rebuild& r) {
    const TextMode dos = text;
    r.input.mode = pack_mode(c.mode);
    r.input.text = text;
    r.input.reader = &r.reader;
    for (size_t k = 0; k < c.base.size(); ++k) {
        BaseContainer b;
        // The texts the drivers open in memory: a data file's index is the
        // name they form from the data file's.
        b.word = r.input.mode == PackMode::data && k == 1 ? index_table_path(c.base[0].name, dos) : c.base[k].name;
        b.name = c.base[k].name;
        b.bytes = std::move(held.bytes[k]);
        // Only the first file of a pair is read without being written back; in the other modes
        // every base file is an output.
        b.written = !(r.input.mode == PackMode::pair && k == 0);
        r.input.base.push_back(std::move(b));
    }
    // Called for the control group it fills in through its last argument; the returned mode is not
    // needed, as the manifest already gave it.
    if (r.input.mode != PackMode::data) container_mode(r.input.base[0].word, dos, &r.input.control_group);
    for (const ListedFile& l : folder.listed) {
        DirFile f;
        f.host = l.name;
        f.dos = dos_name_of(l.name, text);
        f.type = l.type;
        f.size = l.size;
        // Keyed by the same f.host that FolderReader looks up, and set before f is moved into the
        // input on the next line.
        r.reader.paths[f.host] = l.path;
        r.input.files.push_back(std::move(f));
    }
    Heap heap;
    r.outcome = pack_in_memory(heap, r.input, r.rebuilt);
}

std::string folder_shown(const ManifestContainer& c, TextMode text) { return printable(c.folder, text); }

}  // namespace

// Returns 1 only when the manifest cannot be loaded. A changed base, an unreadable folder or a
// container that pack cannot rebuild is a state in the report, and the status is still 0.
int run_status(const WorkOptions& options, std::ostream& out, std::ostream& err) {
    Work work;
    if (!load_work(options, work, err)) return 1;
    const TextMode text = work.manifest.text;
    nlohmann::ordered_json doc{{"containers", nlohmann::ordered_json::array()}};
    std::string lines;
    for (const ManifestContainer& c : work.manifest.containers) {
        const std::string folder = folder_shown(c, options.text);
        // Names go out twice: as UTF-8 for reading, and as hexadecimal digits that keep the exact
        // bytes.
        nlohmann::ordered_json jc{{"folder", utf8_of_text(c.folder, text)}, {"folder_hex", hex_text(c.folder)}};
        nlohmann::ordered_json files = nlohmann::ordered_json::array();
        nlohmann::ordered_json base_problems = nlohmann::ordered_json::array();
        // Adds one file to the text lines and to the JSON together, so both forms of the report
        // list the same files. An empty why leaves out the colon in the text and becomes null in
        // the JSON.
        const auto file_line = [&](const char* state, const Subject& s, const std::string& why) {
            const std::string name = s.form == SubjectForm::data_name ? shown_name(s.text, options.text)
                                                                      : printable(s.text, options.text);
            lines += std::string(state) + " " + folder + "/" + name + (why.empty() ? "" : ": " + why) + "\n";
            const bool data = s.form == SubjectForm::data_name;
            files.push_back({{"state", state},
                             {"name", data ? utf8_text(s.text) : utf8_of_text(s.text, options.text)},
                             {"name_hex", hex_text(s.text)},
                             {"why", why.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(why)}});
        };
        HeldBase held = read_base(c, options);
        // Base problems are reported whatever the folder's condition, but an unreadable folder
        // takes precedence below when the state is chosen.
        for (const std::string& p : held.problems) {
            lines += "base " + p + "\n";
            base_problems.push_back(utf8_of_text(p, options.text));
        }
        const FolderState folder_state = look_at_folder(c, below(work.host, c.folder), text);
        std::string state;
        std::map<std::string, int> counts;
        if (!folder_state.readable) {
            state = "unreadable";
            lines += folder + ": the folder cannot be read: " + folder_state.why + "\n";
        } else if (!held.problems.empty()) {
            state = "base_changed";
            lines += folder + ": its base changed since unpack: pack refuses it\n";
        } else {
            for (const std::string& name : folder_state.missing) {
                file_line("missing", data_name(name), "pack keeps the base's record");
                ++counts["missing"];
            }
            // Nothing needs rebuilding when every file present is as unpack wrote it. Missing
            // files alone still make the state "changed", since the folder no longer matches.
            if (folder_state.as_unpacked) {
                state = folder_state.missing.empty() ? "unchanged" : "changed";
            } else {
                Rebuild r;
                rebuild(c, held, folder_state, text, r);
                for (const Finding& w : r.outcome.warnings) {
                    std::string why = finding_words(w, options.text);
                    // The state column already says "ignored", so the same word is cut from the
                    // front of the reason; "ignored: " is 9 characters long.
                    if (why.rfind("ignored: ", 0) == 0) why.erase(0, 9);
                    file_line("ignored", w.subject, why);
                    ++counts["ignored"];
                }
                for (const PackChange& ch : r.outcome.changes) {
                    file_line(ch.added ? "added" : "changed", ch.subject, "");
                    ++counts[ch.added ? "added" : "changed"];
                }
                for (const Finding& f : r.outcome.refusals) {
                    file_line("refused", f.subject, finding_words(f, options.text));
                    ++counts["refused"];
                }
                // A failure of the whole rebuild decides the state. Refusals of single files
                // without one only add to the counts and leave the container "changed".
                if (r.outcome.failure) {
                    state = "cannot_pack";
                    lines += folder + ": pack cannot rebuild it: " + finding_words(*r.outcome.failure, options.text) + "\n";
                } else {
                    // Asked before the loops below, whose counts[k] inserts a zero for each absent
                    // key and would make the map non-empty. An ignored file alone also counts as a
                    // change here.
                    state = counts.empty() ? "unchanged" : "changed";
                }
            }
            if (state == "unchanged") {
                lines += folder + ": unchanged\n";
            } else if (state == "changed") {
                // All five counts are named, zeros too: two edited files and a stray one give "2
                // changed, 0 added, 0 missing, 1 ignored, 0 refused".
                std::string summary;
                for (const char* k : {"changed", "added", "missing", "ignored", "refused"})
                    summary += (summary.empty() ? "" : ", ") + std::to_string(counts[k]) + " " + k;
                lines += folder + ": " + summary + "\n";
            }
        }
        jc["state"] = state;
        jc["files"] = std::move(files);
        nlohmann::ordered_json jcounts;
        for (const char* k : {"changed", "added", "missing", "ignored", "refused"}) jcounts[k] = counts[k];
        jc["counts"] = std::move(jcounts);
        jc["base_problems"] = std::move(base_problems);
        doc["containers"].push_back(std::move(jc));
    }
    // The replace handler puts a replacement character where a string is not valid UTF-8; the
    // default handler would throw and lose the whole report.
    if (options.json)
        out << doc.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    else
        out << lines;
    return 0;
}

// The order matters: base files, output directory, rebuilding in memory, clashes between outputs,
// and only then the first change to the disk. Each return of 1 before make_directory therefore
// leaves the disk as it was.
int run_work_pack(const WorkOptions& options, std::ostream& out, std::ostream& err) {
    Work work;
    if (!load_work(options, work, err)) return 1;
    const TextMode text = work.manifest.text;
    const TextMode dos = options.text;
    const std::vector<ManifestContainer>& containers = work.manifest.containers;

    // Every base file first: a base that changed since unpack refuses all.
    std::vector<HeldBase> bases;
    bool base_ok = true;
    for (const ManifestContainer& c : containers) {
        // Every container's base stays in memory from here until it is rebuilt, so what was
        // checked against the manifest is exactly what pack works on.
        bases.push_back(read_base(c, options));
        for (const std::string& p : bases.back().problems) {
            err << "varnex-tool: " << p << "\n";
            base_ok = false;
        }
    }
    if (!base_ok) {
        err << "varnex-tool: nothing written: the base is not the one unpack read (--base DIR names where it is now)\n";
        return 1;
    }

    // OUTDIR: made when missing (its parent must exist), never inside WORK,
    // and never where an output would replace a base file or a file of WORK.
    const std::string out_host = work_host_path(options.out_dir, dos);
    const std::string shown_out = printable(options.out_dir, options.text);
    FileIdentity work_id;
    FileIdentity out_id;
    if (!file_identity(work.host, work_id)) {
        err << "varnex-tool: " << printable(options.work, options.text) << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    const bool out_exists = file_identity(out_host, out_id);
    // ENOENT only means that the directory is still to be made. Any other error leaves unknown
    // what is there, so the run stops.
    if (!out_exists && errno != ENOENT) {
        err << "varnex-tool: " << shown_out << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    // A directory that does not exist has no identity to test, so its parent stands in for it: for
    // a plain "out" the directory part is empty and the current directory is tested.
    std::string parent = out_exists ? out_host : std::string(directory_part(out_host, dos));
    if (parent.empty()) parent = ".";
    bool within = false;
    // The return value says whether the question could be answered, and within holds the answer.
    // Identities are compared, not path texts, so another spelling or a link to the work folder is
    // recognised.
    if (!directory_within(parent, work_id, within)) {
        if (out_exists)  // a file, say
            err << "varnex-tool: " << shown_out << ": " << std::strerror(errno) << "\n";
        else
            err << "varnex-tool: " << shown_out << ": its parent directory cannot be found: " << std::strerror(errno)
                << "\n";
        return 1;
    }
    if (within) {
        err << "varnex-tool: " << shown_out << ": the output directory is the work folder or lies inside it: the "
            << "next status would take the containers written there for files; give another -o\n";
        return 1;
    }
    // A container's folder may be a link to a directory elsewhere: it is
    // WORK's all the same.
    for (const ManifestContainer& c : containers) {
        FileIdentity folder_id;
        // A folder that cannot be identified is passed over here; look_at_folder reads it later
        // and refuses the run if it cannot be listed.
        if (!file_identity(below(work.host, c.folder), folder_id)) continue;
        if (!directory_within(parent, folder_id, within)) {
            err << "varnex-tool: " << shown_out << ": its parent directory cannot be found: " << std::strerror(errno)
                << "\n";
            return 1;
        }
        if (within) {
            err << "varnex-tool: " << shown_out << ": the output directory is the folder of "
                << folder_shown(c, options.text) << " or lies inside it: the next status would take the containers "
                << "written there for files; give another -o\n";
            return 1;
        }
    }
    std::set<std::string> output_names;
    for (size_t i = 0; i < containers.size(); ++i) {
        for (size_t k = 0; k < containers[i].base.size(); ++k) {
            const HeldBase& held = bases[i];
            FileIdentity dir_id;
            const std::string dir = std::string(directory_part(held.hosts[k], dos));
            // Checked for every container, also those that will turn out unchanged. A base path
            // without a directory part lies in the current directory, hence the ".".
            if (out_exists && file_identity(dir.empty() ? "." : dir, dir_id) && dir_id == out_id) {
                err << "varnex-tool: " << shown_out << ": the output directory holds the base file "
                    << printable(held.hosts[k], options.text) << ": pack never writes over an original\n";
                return 1;
            }
            FileIdentity replaced;
            // The name may already exist in the output directory as a link to a base file of any
            // container, not just its own, so it is compared with all identities held.
            if (out_exists && file_identity(below(out_host, containers[i].base[k].name), replaced))
                for (const HeldBase& other : bases)
                    for (const FileIdentity& id : other.identities)
                        if (id == replaced) {
                            err << "varnex-tool: " << printable(below(options.out_dir, containers[i].base[k].name), options.text)
                                << ": it is a base file (through a link): pack never writes over an original\n";
                            return 1;
                        }
        }
    }

    // The containers whose folders changed, through pack's steps.
    std::vector<std::unique_ptr<Rebuild>> rebuilds(containers.size());
    // A refusal does not end the loop: the remaining containers are still checked and reported,
    // and the run stops after the last one.
    bool refused = false;
    int unchanged = 0;
    std::string lines_out;
    for (size_t i = 0; i < containers.size(); ++i) {
        const ManifestContainer& c = containers[i];
        const std::string folder = folder_shown(c, options.text);
        const FolderState state = look_at_folder(c, below(work.host, c.folder), text);
        if (!state.readable) {
            err << "varnex-tool: " << folder << ": the folder cannot be read: " << state.why << "\n";
            refused = true;
            continue;
        }
        if (state.as_unpacked) {
            ++unchanged;
            lines_out += folder + ": unchanged, not written\n";
            continue;
        }
        auto r = std::make_unique<Rebuild>();
        rebuild(c, bases[i], state, text, *r);
        // pack_lines receives only the outcome and the verbose flag, so the text mode and the dry
        // run reach it through these fields and must be set first.
        r->outcome.text = options.text;
        r->outcome.dry_run = options.dry_run;
        const PackLines lines = pack_lines(r->outcome, options.verbose);
        // Walks the text line by line. A last line without a newline gives npos, so substr takes
        // the rest and at jumps to the end.
        for (size_t at = 0; at < lines.err.size();) {
            const size_t end = lines.err.find('\n', at);
            const std::string line = lines.err.substr(at, end - at);
            // Each line names its container.
            err << "varnex-tool: " << folder << ": " << line.substr(line.rfind("varnex-tool: ", 0) == 0 ? 13 : 0)
                << "\n";
            at = end == std::string::npos ? lines.err.size() : end + 1;
        }
        if (r->outcome.status() != 0) {
            refused = true;
            continue;
        }
        // The folder differed, yet no base file came out different, so there is nothing to write.
        // rebuilds[i] stays null, and the container is skipped when the outputs are gathered.
        if (!r->changed()) {
            ++unchanged;
            lines_out += folder + ": unchanged, not written\n";
            continue;
        }
        for (size_t at = 0; at < lines.out.size();) {
            const size_t end = lines.out.find('\n', at);
            lines_out += folder + ": " + lines.out.substr(at, end - at) + "\n";
            at = end == std::string::npos ? lines.out.size() : end + 1;
        }
        rebuilds[i] = std::move(r);
    }
    if (refused) {
        out << lines_out;
        err << "varnex-tool: nothing written\n";
        return 1;
    }

    std::vector<OutputFile> files;
    std::map<std::string, std::string> by_folded;
    for (size_t i = 0; i < containers.size(); ++i) {
        if (!rebuilds[i]) continue;
        for (OutputFile& f : rebuilds[i]->outputs()) {
            // Names that fold alike count as one file, since the second would replace the first.
            // emplace keeps the earlier entry, so it->second is the folder that claimed the name
            // first.
            const auto [it, fresh] = by_folded.emplace(fold_name(f.name, dos), containers[i].folder);
            if (!fresh) {
                err << "varnex-tool: " << printable(f.name, options.text) << ": the folders "
                    << printable(it->second, options.text) << " and " << folder_shown(containers[i], options.text)
                    << " both rebuild it; nothing written (pack them in two runs)\n";
                return 1;
            }
            output_names.insert(f.name);
            // Copies the span, not the bytes: they belong to rebuilds[i], which must live until
            // the set is committed.
            files.push_back(f);
        }
    }
    // An output that would replace a file of WORK through a link.
    if (out_exists) {
        std::vector<FileIdentity> work_files;
        for (const ManifestContainer& c : containers) {
            std::vector<ListedFile> listed;
            if (list_directory(below(work.host, c.folder), listed))
                for (const ListedFile& l : listed)
                    if (l.type == ListedType::regular || l.type == ListedType::link_inside) work_files.push_back(l.identity);
        }
        // Only names that will be written are tested, now that the rebuilds have settled them; a
        // name not yet in the output directory replaces nothing.
        for (const std::string& name : output_names) {
            FileIdentity replaced;
            if (!file_identity(below(out_host, name), replaced)) continue;
            for (const FileIdentity& id : work_files)
                if (id == replaced) {
                    err << "varnex-tool: " << printable(below(options.out_dir, name), options.text)
                        << ": it is a file of the work folder (through a link): pack never writes over its inputs\n";
                    return 1;
                }
        }
    }

    out << lines_out;
    if (files.empty()) {
        out << "nothing changed: nothing written\n";
        return 0;
    }
    // Placed after all the checks, so a dry run meets the same refusals as a real one, and before
    // the directory is made.
    if (options.dry_run) {
        out << files.size() << (files.size() == 1 ? " file" : " files") << " would be written to " << shown_out
            << " (dry run: nothing written)\n";
        return 0;
    }
    bool made = false;
    if (!out_exists) {
        if (!make_directory(out_host)) {
            err << "varnex-tool: " << shown_out << ": " << std::strerror(errno) << "\n";
            return 1;
        }
        made = true;
    }
    std::string dos_dir = options.out_dir;
    // The set takes a prefix that names are joined to, so "OUT" becomes "OUT\". "C:" is left
    // alone, because "C:\" would mean the drive's root and not its current directory; an empty
    // text also stays empty.
    if (!dos_dir.empty() && dos_dir.back() != '\\' && dos_dir.back() != '/' && dos_dir.back() != ':') dos_dir += '\\';
    OutputSet set(dos_dir, dos);
    set.start_writing(files);
    if (set.finish_writing() && set.commit()) {
        out << files.size() << (files.size() == 1 ? " file" : " files") << " written to " << shown_out << ", "
            << unchanged << " unchanged " << (unchanged == 1 ? "container" : "containers") << " not written\n";
        return 0;
    }
    const OutputFailure& f = set.failure();
    // Uses the error kept in the failure, as errno may have changed since the step that failed.
    err << "varnex-tool: " << printable(below(options.out_dir, f.name), options.text) << ": " << std::strerror(f.error);
    if (f.renamed.empty()) {
        err << "; nothing written\n";
        // Only a directory made by this run is taken away again; one that was there before stays,
        // even when empty.
        if (made) remove_empty_directory(out_host);
    } else {
        // Some files already have their final names, so the directory is kept and they are listed:
        // the output now mixes new files with old or absent ones until pack is run again.
        err << "; already in place:";
        for (const std::string& n : f.renamed) err << " " << printable(n, options.text);
        err << " (run the same pack again for the whole set)\n";
    }
    return 1;
}

}  // namespace varnex
