#include <map>
#include <set>

#include "base/heap.h"
#include "base/path_rule.h"
#include "containers/archive.h"
#include "pack/steps.h"

namespace varnex {
namespace {

bool readable(const DirFile& f) { return f.type == ListedType::regular || f.type == ListedType::link_inside; }

// Why a file under an entry's name cannot be read as one.
std::string not_a_file(const DirFile& f) {
    switch (f.type) {
        case ListedType::directory: return "it is a directory, not a file";
        case ListedType::link_outside: return "it is a symbolic link that leads out of the directory, which pack does not follow";
        case ListedType::dangling_link: return "it is a symbolic link to nothing";
        case ListedType::other: return "it is no regular file (a FIFO, a socket or a device)";
        case ListedType::regular:
        case ListedType::link_inside: break;
    }
    return "";
}

// The checks every file that stands for a record passes before a byte of it
// is read: a regular file, and no larger than varnex can hold of one entry.
bool fit_to_stand(PackWork& work, const DirFile& f) {
    if (!readable(f)) {
        work.refuse(nullptr, f.subject(), not_a_file(f));
        return false;
    }
    if (f.size > static_cast<int64_t>(work.heap.budget)) {
        work.refuse(nullptr, f.subject(),
                    "it is " + std::to_string(f.size) + " bytes, more than the " +
                        std::to_string(work.heap.budget >> 20) + " MiB that varnex holds of any entry");
        return false;
    }
    return true;
}

void ignore(PackWork& work, const DirFile& f, std::string why, std::vector<Subject> names = {}) {
    ++work.ignored;
    work.warnings.push_back(finding(f.subject(), "ignored: " + std::move(why), std::move(names)));
}

void match_archive(PackWork& work) {
    const PairNames& names = work.names;
    const std::string prefix = group_letter(names.conversion_group) + names.stem;
    const std::string shape = prefix + ", a kind byte and a 3-digit record number, then .SGD or .KT2 where varnex "
                                       "gives one";
    for (size_t j = 0; j < work.input.files.size(); ++j) {
        const DirFile& f = work.input.files[j];
        const std::optional<ArchiveName> parsed =
            f.dos ? parse_archive_output_name(names, *f.dos, true) : std::nullopt;
        if (!parsed) {
            // The same stem under another group letter: a file of another
            // archive of that name, most likely.
            if (f.dos && f.dos->size() > prefix.size() &&
                upper_ascii(f.dos->substr(1, names.stem.size())) == names.stem) {
                PairNames other = names;
                other.conversion_group = group_number((*f.dos)[0]);
                if (parse_archive_output_name(other, *f.dos, true)) {
                    work.refuse(nullptr, f.subject(), "it names a record of group %s, not of this archive's group %s",
                                {data_name(f.dos->substr(0, 1)),
                                 data_name(std::string(1, group_letter(names.conversion_group)))});
                    continue;
                }
            }
            ignore(work, f, "it cannot be an entry name of %s: %s",
                   {path_text(work.input.base[1].name), data_name(shape)});
            continue;
        }
        const std::string spelled = archive_output_name(names, parsed->kind, parsed->index, parsed->result);
        // The kind byte of a record in the base is its own, in whatever case.
        const Slot* at = parsed->index < work.records ? &work.slots[static_cast<size_t>(parsed->index)] : nullptr;
        const bool base_kind_in_another_case = at != nullptr && at->in_base && at->kind != parsed->kind &&
                                               upper_ascii(std::string(1, static_cast<char>(at->kind))) ==
                                                   upper_ascii(std::string(1, static_cast<char>(parsed->kind)));
        if (!parsed->exact_case || base_kind_in_another_case) {
            const bool in_base = at != nullptr && at->in_base &&
                                 (at->kind == parsed->kind || base_kind_in_another_case);
            work.refuse(nullptr, f.subject(), "its name differs only in case from %s, the name varnex gives that record",
                        {data_name(in_base ? at->base_name : spelled)});
            continue;
        }
        if (!fit_to_stand(work, f)) continue;
        if (parsed->index >= work.records) {
            work.refuse(nullptr, f.subject(), "record " + std::to_string(parsed->index) + " is past the directory's " +
                                                  std::to_string(work.records) + " records");
            continue;
        }
        Slot& s = work.slots[static_cast<size_t>(parsed->index)];
        if (s.kind != 0 && (!s.in_base || s.kind != parsed->kind)) {
            work.refuse(nullptr, f.subject(),
                        "record " + std::to_string(parsed->index) + " is taken by " +
                            (s.in_base ? "%s" : "another group"),
                        s.in_base ? std::vector<Subject>{data_name(s.base_name)} : std::vector<Subject>{});
            continue;
        }
        if (parsed->result == EntryResult::sprite_set && !kind_holds_frame_list(parsed->kind, names.shared)) {
            work.refuse(nullptr, f.subject(), "an entry of kind %s never becomes a KT2 sprite set: name it %s",
                        {data_name(std::string(1, static_cast<char>(parsed->kind))),
                         data_name(archive_output_name(names, parsed->kind, parsed->index, EntryResult::stored))});
            continue;
        }
        if (s.file >= 0) {
            work.refuse(nullptr, f.subject(), "it names the same record as %s",
                        {work.input.files[static_cast<size_t>(s.file)].subject()});
            continue;
        }
        s.file = static_cast<int>(j);
        if (!s.in_base) {
            s.state = SlotState::added;
            s.kind = parsed->kind;
            s.base_name = spelled;
        }
    }
}

void match_data_file(PackWork& work) {
    const TextMode text = work.input.text;
    // varnex writes the records in order, each over any earlier file of the
    // same name but for case: the last record of a name is the one whose
    // file the directory holds.
    struct Named {
        int32_t record;
        std::string name;  // as varnex spells it
    };
    std::map<std::string, Named> last_of;
    for (const Slot& s : work.slots)
        if (!s.damaged) last_of[upper_ascii(host_name(s.base_name, text))] = Named{s.record, s.base_name};
    // varnex writes no file for a damaged record, so none of the names a
    // file that replaces it may take (its stored name, or the SG image's
    // or the sprite set's it would have when sound) is taken from a record
    // whose file the directory holds.
    for (const Slot& s : work.slots) {
        if (!s.damaged) continue;
        const std::string stem = s.base_name.substr(0, s.base_name.rfind('.'));
        for (const std::string& name : {s.base_name, stem + ".SGD", s.sgn ? stem + ".KT2" : std::string()})
            if (!name.empty()) last_of.emplace(upper_ascii(host_name(name, text)), Named{s.record, name});
    }
    std::set<std::string> added_names;
    for (size_t j = 0; j < work.input.files.size(); ++j) {
        const DirFile& f = work.input.files[j];
        if (const auto it = last_of.find(upper_ascii(f.host)); it != last_of.end()) {
            Slot& s = work.slots[static_cast<size_t>(it->second.record)];
            if (host_name(it->second.name, text) != f.host) {
                work.refuse(nullptr, f.subject(), "its name differs only in case from the record %s",
                            {data_name(it->second.name)});
                continue;
            }
            if (s.file >= 0) {
                work.refuse(nullptr, f.subject(), "it names the same record as %s",
                            {work.input.files[static_cast<size_t>(s.file)].subject()});
                continue;
            }
            if (fit_to_stand(work, f)) s.file = static_cast<int>(j);
            continue;
        }
        // In a data file any new file is a new record.
        if (!readable(f)) {
            ignore(work, f, not_a_file(f));
            continue;
        }
        if (!f.dos) {
            work.refuse(nullptr, f.subject(), "its name has no form in the containers' character set");
            continue;
        }
        const std::optional<IndexName> fields = index_name_of(*f.dos);
        if (!fields) {
            work.refuse(nullptr, f.subject(),
                        "its name does not fit the index: at most 21 bytes, a full stop and at most 3 bytes, "
                        "without spaces");
            continue;
        }
        if (!added_names.insert(upper_ascii(f.host)).second) {
            work.refuse(nullptr, f.subject(),
                        "another new file has this name but for case, and varnex would write one over the other");
            continue;
        }
        if (!fit_to_stand(work, f)) continue;
        Slot s;
        s.record = static_cast<int32_t>(work.slots.size());
        s.file = static_cast<int>(j);
        s.state = SlotState::added;
        s.base_name = *f.dos;
        s.index_name = *fields;
        // A sprite set comes from a record of extension SGN.
        if (upper_ascii(s.index_name.ext) == "KT2") {
            s.index_name.ext = "SGN";
            s.sgn = true;
        }
        work.slots.push_back(std::move(s));
    }
}

}  // namespace

void match_files(PackWork& work) {
    if (work.input.mode == PackMode::data)
        match_data_file(work);
    else
        match_archive(work);
    // A file is the record's unchanged only when the survey found it to hold
    // the record's output under the very name varnex gives it (BSTAQ000.SGD
    // for BSTAQ000 is a change, whatever its bytes).
    for (Slot& s : work.slots) {
        if (s.file < 0 || s.state != SlotState::kept) continue;
        s.state = work.holding_file[static_cast<size_t>(s.record)] == s.file ? SlotState::unchanged : SlotState::changed;
    }
}

}  // namespace varnex
