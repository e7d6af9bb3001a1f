// pack on the disk: the base containers and the directory read, the output
// directory checked against both, the steps run in memory, and what they
// proved written as one set.
#include "pack/pack.h"

#include <cerrno>
#include <cstring>
#include <map>

#include "base/heap.h"
#include "base/path_rule.h"
#include "containers/archive.h"
#include "drivers/archive_pair.h"
#include "drivers/container_mode.h"
#include "drivers/data_file_run.h"
#include "output/output_set.h"
#include "base/heap.h"
#include "platform/file_system.h"
#include "platform/host_path.h"
#include "platform/huge_pages.h"

namespace varnex {
namespace {

// The largest base container worth reading: what the records of an archive
// can reach (24-bit offsets and sizes), an index table that varnex can
// hold, a data file that 32-bit offsets and sizes can reach.
constexpr uint64_t kArchiveReach = 2ull * kMaxArchiveField;
constexpr uint64_t kDataFileReach = 0xFFFFFFFFull;

std::string reason_of(int error) { return std::strerror(error); }

Finding at_path(const std::string& path, std::string reason) {
    return finding(Subject{path.empty() ? "." : path, SubjectForm::path}, std::move(reason));
}

// The host path of a directory given by the user (as a DOS text in bytes
// mode), found whatever the case of its components.
std::string host_dir_of(const std::string& dos_dir, TextMode text) {
    std::string host = host_path(dos_dir, text);
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    return host.empty() ? "." : host;
}

class DiskReader final : public DirReader {
public:
    std::optional<Bytes> read(const DirFile& file, std::string& why) const override {
        const auto it = paths_.find(file.host);
        Bytes bytes;
        switch (read_whole_file(it->second, kHeapBudget, bytes)) {
            case WholeFile::read: return bytes;
            case WholeFile::too_large:
                why = "it is more than the " + std::to_string(kHeapBudget >> 20) +
                      " MiB that varnex holds of any entry";
                break;
            case WholeFile::cut_short: why = "the file was cut short while pack read it (another program is changing it)"; break;
            case WholeFile::failed: why = "the file cannot be read: " + reason_of(errno); break;
        }
        return std::nullopt;
    }
    bool holds(const DirFile& file, std::span<const uint8_t> bytes) const override {
        return file_holds(paths_.find(file.host)->second, bytes);
    }
    std::map<std::string, std::string, std::less<>> paths_;
};

struct BaseFile {
    std::string host;
    FileIdentity identity;
};

class DiskPack {
public:
    explicit DiskPack(const PackOptions& options)
        : options_(options), text_(options.text ? *options.text : text_mode_from_locale()) {
        outcome_.text = text_;
        outcome_.dry_run = options.dry_run;
    }

    PackOutcome run();

private:
    bool fail(Finding f) {
        outcome_.failure = std::move(f);
        return false;
    }
    bool read_base();
    bool may_write_early();
    bool read_directory();
    bool check_output_dir();
    bool check_files_not_replaced();
    bool write(const std::vector<Bytes>& rebuilt);
    bool start_writing(const std::vector<Bytes>* rebuilt, bool arriving = false);
    void drop_writing();

    const PackOptions& options_;
    TextMode text_;  // in bytes mode the command line's paths are DOS texts
    PackOutcome outcome_;

    // What the steps take, and what is found on the way to them.
    PackInput input_;
    // The run's, for the conversions of the base and the result.
    Heap heap_{kHeapBudget, advise_huge_pages};
    std::vector<BaseFile> base_files_;
    std::vector<Finding> early_warnings_;  // the directory's copies of the base
    int early_ignored_ = 0;
    DiskReader reader_;
    std::string out_host_;
    bool out_exists_ = false;
    bool made_out_ = false;
    // Unless it is a dry run, the base's bytes are written while the steps
    // run: an unedited result is then on the disk when it is proven. None
    // takes its name before that.
    std::optional<OutputSet> set_;
    FileIdentity dir_id_;
    std::vector<std::pair<std::string, FileIdentity>> replaced_;        // outputs that stand already
    std::vector<std::pair<std::string, FileIdentity>> dir_identities_;  // the directory's files
};

bool DiskPack::read_base() {
    std::vector<std::string> words = options_.containers;
    if (words.size() == 1) {
        input_.mode = PackMode::data;
        words.push_back(index_table_path(words[0], text_));
    } else {
        const std::optional<PairNames> names = pair_names(words[1], text_);
        input_.mode = names && names->shared ? PackMode::shared : PackMode::pair;
        container_mode(words[0], text_, &input_.control_group);
        if (words[0] == words[1]) return fail(finding({}, "the control and the conversion archive are one file: pack takes two"));
    }
    const bool archive = input_.mode != PackMode::data;
    for (size_t k = 0; k < words.size(); ++k) {
        BaseContainer c;
        c.word = words[k];
        c.written = !(input_.mode == PackMode::pair && k == 0);
        // Found as varnex finds it: as typed, else in any case of its
        // letters. The output takes the name the file has.
        BaseFile f;
        f.host = spelled_as_given(c.word, text_);
        if (!file_identity(f.host, f.identity)) {
            f.host = host_path(c.word, text_);
            file_identity(f.host, f.identity);
        }
        c.name = std::string(file_name_part(f.host, text_));
        base_files_.push_back(f);
        input_.base.push_back(std::move(c));
    }
    // Where the outputs may stand already, the base's bytes go on to the
    // disk as they are read; nothing takes a name before the proof.
    if (!options_.dry_run && !(archive && input_.base[0].name == input_.base[1].name) && may_write_early() &&
        !start_writing(nullptr, true))
        outcome_.failure.reset();  // the same step after the reading reports it in its turn
    size_t output = 0;  // the output of the container being read
    for (size_t k = 0; k < words.size(); ++k) {
        BaseContainer& c = input_.base[k];
        BaseFile& f = base_files_[k];
        const bool arriving = set_ && c.written;
        const ArrivingBytes arrived = [&](const uint8_t* data, size_t done) {
            set_->arrive(output, std::span<const uint8_t>(data, done), false);
        };
        const uint64_t limit = archive ? kArchiveReach : k == 0 ? kDataFileReach : kHeapBudget;
        const WholeFile read = read_whole_file(f.host, static_cast<size_t>(limit), c.bytes,
                                               arriving ? arrived : ArrivingBytes{});
        if (read != WholeFile::read) {
            const int error = errno;  // the reason, which the clean-up must not change
            drop_writing();
            errno = error;
        }
        switch (read) {
            case WholeFile::read: break;
            case WholeFile::too_large:
                return fail(at_path(c.word, "it is larger than any " +
                                                std::string(archive ? "archive whose 24-bit offsets and sizes reach 32 MiB"
                                                            : k == 0 ? "data file whose 32-bit offsets reach 4 GiB"
                                                                     : "index table that varnex holds in its 64 MiB")));
            case WholeFile::cut_short:
                return fail(at_path(c.word, "the file was cut short while pack read it (another program is changing it)"));
            case WholeFile::failed:
                if (errno == EISDIR) return fail(at_path(c.word, "the file cannot be read whole"));
                return fail(at_path(c.word, reason_of(errno)));
        }
        if (arriving) set_->arrive(output++, c.bytes, true);
        file_identity(f.host, f.identity);
    }
    if (archive && input_.base[0].name == input_.base[1].name)
        return fail(finding({}, "the control and the conversion archive have one name, %s: their outputs would take "
                                "one file",
                            {path_text(input_.base[0].name)}));
    return true;
}

// Whether the checks of the output directory pass before the base is read.
// Their findings are the later checks' to report, after the base's own.
bool DiskPack::may_write_early() {
    const bool pass = check_output_dir();
    outcome_.failure.reset();
    return pass;
}

bool DiskPack::read_directory() {
    std::vector<ListedFile> listed;
    if (!list_directory(host_dir_of(options_.dir, text_), listed)) return fail(at_path(options_.dir, reason_of(errno)));
    for (ListedFile& l : listed) {
        DirFile f;
        f.host = l.name;
        f.dos = dos_name_of(l.name, text_);
        f.type = l.type;
        f.size = l.size;
        // The containers themselves, where varnex wrote into their own
        // directory: no entry of theirs.
        bool is_base = false;
        for (size_t k = 0; k < base_files_.size(); ++k) {
            if ((l.type == ListedType::regular || l.type == ListedType::link_inside) &&
                l.identity == base_files_[k].identity) {
                ++early_ignored_;
                early_warnings_.push_back(
                    finding(f.subject(), "ignored: it is the base container %s", {path_text(input_.base[k].word)}));
                is_base = true;
            }
        }
        if (is_base) continue;
        reader_.paths_[f.host] = l.path;
        if (l.type == ListedType::regular || l.type == ListedType::link_inside)
            dir_identities_.emplace_back(f.host, l.identity);
        input_.files.push_back(std::move(f));
    }
    return true;
}

bool DiskPack::check_output_dir() {
    replaced_.clear();
    if (!file_identity(host_dir_of(options_.dir, text_), dir_id_)) return fail(at_path(options_.dir, reason_of(errno)));
    out_host_ = host_dir_of(options_.out_dir, text_);
    FileIdentity out_id;
    out_exists_ = file_identity(out_host_, out_id);
    // A missing directory is made, in a parent that exists.
    const std::string parent = out_exists_ ? out_host_ : std::string(directory_part(out_host_, text_));
    FileIdentity parent_id;
    if (!out_exists_ && errno != ENOENT) return fail(at_path(options_.out_dir, reason_of(errno)));
    if (!file_identity(parent.empty() ? "." : parent, parent_id))
        return fail(at_path(options_.out_dir, "its parent directory cannot be found: " + reason_of(errno)));
    bool within = false;
    if (!directory_within(parent.empty() ? "." : parent, dir_id_, within))
        return fail(at_path(options_.out_dir, reason_of(errno)));
    if (within)
        return fail(finding(path_text(options_.out_dir),
                            "the output directory is %s, the directory of files, or lies inside it: the next pack "
                            "would take the containers written there for files; give another -o",
                            {path_text(options_.dir.empty() ? "." : options_.dir)}));
    if (!out_exists_) return true;
    for (size_t k = 0; k < input_.base.size(); ++k) {
        FileIdentity base_dir;
        const std::string dir = std::string(directory_part(base_files_[k].host, text_));
        if (file_identity(dir.empty() ? "." : dir, base_dir) && base_dir == out_id)
            return fail(finding({}, "the output directory is the directory of %s: pack never writes over an original",
                                {path_text(input_.base[k].word)}));
    }
    // What each output would replace, followed through links, is no file
    // that pack reads.
    for (const BaseContainer& c : input_.base) {
        if (!c.written) continue;
        FileIdentity replaced;
        if (!file_identity(out_host_ + "/" + c.name, replaced)) continue;
        replaced_.emplace_back(c.name, replaced);
        for (size_t k = 0; k < base_files_.size(); ++k)
            if (replaced == base_files_[k].identity)
                return fail(finding(path_text(options_.out_dir + "/" + c.name),
                                    "it is the base container %s itself (through a link): pack never writes over an "
                                    "original",
                                    {path_text(input_.base[k].word)}));
    }
    return true;
}

bool DiskPack::check_files_not_replaced() {
    for (const auto& [output, replaced] : replaced_)
        for (const auto& [name, identity] : dir_identities_)
            if (identity == replaced)
                return fail(finding(path_text(options_.out_dir + "/" + output),
                                    "it is the file %s of the directory (through a link): pack never writes over its "
                                    "inputs",
                                    {Subject{name, SubjectForm::host_name}}));
    return true;
}

bool DiskPack::start_writing(const std::vector<Bytes>* rebuilt, bool arriving) {
    if (!out_exists_) {
        if (!make_directory(out_host_)) return fail(at_path(options_.out_dir, reason_of(errno)));
        out_exists_ = true;
        made_out_ = true;
    }
    std::string dos_dir = options_.out_dir;
    if (!dos_dir.empty() && dos_dir.back() != '\\' && dos_dir.back() != '/' && dos_dir.back() != ':') dos_dir += '\\';
    set_.emplace(dos_dir, text_);
    std::vector<OutputFile> files;
    for (size_t k = 0; k < input_.base.size(); ++k) {
        const BaseContainer& c = input_.base[k];
        if (!c.written) continue;
        const bool fresh = rebuilt != nullptr && !(*rebuilt)[k].empty();
        files.push_back(OutputFile{c.name, arriving ? std::span<const uint8_t>()
                                           : fresh  ? std::span<const uint8_t>((*rebuilt)[k])
                                                    : std::span<const uint8_t>(c.bytes)});
    }
    set_->start_writing(files, arriving);
    return true;
}

void DiskPack::drop_writing() {
    if (set_) set_->cancel();
    set_.reset();
    if (made_out_ && remove_empty_directory(out_host_)) out_exists_ = false;
    made_out_ = false;
}

bool DiskPack::write(const std::vector<Bytes>& rebuilt) {
    bool unchanged = true;
    for (const Bytes& b : rebuilt) unchanged = unchanged && b.empty();
    // The base's own bytes went on ahead while the proof ran; a rebuilt
    // result takes their place.
    if (!unchanged || !set_) {
        if (set_) set_->cancel();
        set_.reset();
        if (!start_writing(&rebuilt)) return false;
    }
    OutputSet& set = *set_;
    if (set.finish_writing() && set.commit()) return true;
    const OutputFailure& f = set.failure();
    Finding failed = at_path(options_.out_dir + "/" + f.name, reason_of(f.error));
    if (!f.renamed.empty()) {
        failed.reason += "; already in place:";
        for (const std::string& n : f.renamed) {
            failed.reason += " %s";
            failed.names.push_back(path_text(n));
        }
        failed.reason += " (run the same pack again for the whole set)";
    } else {
        failed.reason += "; nothing written";
    }
    if (f.renamed.empty()) drop_writing();
    return fail(failed);
}

PackOutcome DiskPack::run() {
    if (options_.containers.empty() || options_.containers.size() > 2) {
        fail(finding({}, "pack takes a control and a conversion archive, or a data file"));
        return outcome_;
    }
    input_.text = text_;
    input_.reader = &reader_;
    // The base's bytes go on to the disk while the base and the directory
    // are read and the steps run; they take their names only once proven.
    if (!read_base() || !check_output_dir()) {
        drop_writing();
        return outcome_;
    }
    if (!options_.dry_run && !set_ && !start_writing(nullptr)) return outcome_;
    if (!read_directory() || !check_files_not_replaced()) {
        drop_writing();
        return outcome_;
    }
    std::vector<Bytes> rebuilt;
    PackOutcome proven = pack_in_memory(heap_, input_, rebuilt);
    proven.dry_run = options_.dry_run;
    proven.warnings.insert(proven.warnings.begin(), early_warnings_.begin(), early_warnings_.end());
    if (proven.summary) proven.summary->ignored += early_ignored_;
    outcome_ = std::move(proven);
    if (outcome_.summary && !options_.dry_run && !write(rebuilt)) outcome_.summary.reset();
    if (!outcome_.summary) drop_writing();
    return outcome_;
}

}  // namespace

PackOutcome pack(const PackOptions& options) {
    DiskPack run(options);
    return run.run();
}

}  // namespace varnex
