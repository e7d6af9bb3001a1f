#include "platform/host_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>
#include <unordered_map>
#include <vector>

#include "platform/folded_names.h"
#include "platform/sjis.h"

namespace varnex {
namespace {

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// A directory's names as they match without regard to case. A listing is
// kept while the directory's identity and change time stay as they were:
// converting a container looks up every new output name in the same
// directory, and reading it afresh for each would cost time in the square of
// the number of files. The program's own creations and deletions update the
// listing in place.
struct Listing {
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime = {};
    FoldedNameSet names;
};

std::unordered_map<std::string, Listing> g_listings;

// The directory whose listing was last found current, with its state then:
// an operation right after its mapping needs no second look before it.
std::string g_validated;
struct stat g_validated_state;

std::string dir_key(const std::string& dir) { return dir.empty() ? "." : dir; }

bool current(const Listing& l, const struct stat& st) {
    return l.dev == st.st_dev && l.ino == st.st_ino && l.mtime.tv_sec == st.st_mtim.tv_sec &&
           l.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

// The listing of dir as it is now; null when it cannot be read.
Listing* listing_of(const std::string& dir) {
    const std::string key = dir_key(dir);
    struct stat st;
    if (::stat(key.c_str(), &st) != 0) {
        g_listings.erase(key);
        return nullptr;
    }
    Listing& l = g_listings[key];
    g_validated = key;
    g_validated_state = st;
    if (current(l, st)) return &l;
    DIR* d = ::opendir(key.c_str());
    if (d == nullptr) {
        g_listings.erase(key);
        return nullptr;
    }
    l.names.clear();
    while (const dirent* e = ::readdir(d)) l.names.add(e->d_name);
    ::closedir(d);
    l.dev = st.st_dev;
    l.ino = st.st_ino;
    l.mtime = st.st_mtim;
    return &l;
}

// The spelling of an entry of dir that equals name but for the case of its
// ASCII letters; the smallest such spelling when there are several, so that
// the choice does not depend on the order of the directory.
bool find_case_insensitive(const std::string& dir, const std::string& name, std::string& found) {
    const Listing* l = listing_of(dir);
    if (l == nullptr || !l->names.may_contain(name)) return false;
    // Most likely there is such a name: the directory itself says which.
    DIR* d = ::opendir(dir_key(dir).c_str());
    if (d == nullptr) return false;
    const std::string key = fold_name(name);
    bool any = false;
    while (const dirent* e = ::readdir(d)) {
        if (fold_name(e->d_name) != key) continue;
        if (!any || found > e->d_name) found = e->d_name;
        any = true;
    }
    ::closedir(d);
    return any;
}

// The directory part of a host path, up to its last '/', and the name after it.
std::pair<std::string, std::string> split_last(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {"", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// After the program created or removed host_path: the listing of its
// directory, when one is kept and was current, takes the change.
void note_change(const std::string& path, bool created, const struct stat& dir_before) {
    const auto [dir, name] = split_last(path);
    const auto it = g_listings.find(dir_key(dir));
    if (it == g_listings.end()) return;
    Listing& l = it->second;
    struct stat now;
    if (!current(l, dir_before) || ::stat(dir_key(dir).c_str(), &now) != 0) {
        g_listings.erase(it);
        return;
    }
    if (created)
        l.names.add(name);
    else
        l.names.remove(name);
    l.mtime = now.st_mtim;
}

// The state of path's directory just before an operation on path: the one
// its mapping saw, else a fresh look.
struct stat dir_state(const std::string& path) {
    const std::string key = dir_key(split_last(path).first);
    if (key == g_validated) return g_validated_state;
    struct stat st = {};
    ::stat(key.c_str(), &st);
    return st;
}

// Maps a path for an operation that changes its directory.
std::string map_for_change(std::string_view dos_path) {
    g_validated.clear();
    return host_path(dos_path);
}

// Directory parts as given, with the host spelling they were mapped to.
std::unordered_map<std::string, std::string> g_parents;

// Inside a HostPathScope, a directory part checked once is not checked again.
int g_scope_depth = 0;
std::string g_scope_checked;

// Inside a scope, a deletion that found nothing changed nothing: the
// creation of the same path that follows can take its mapping.
struct FailedDeletion {
    std::string dos;
    std::string path;
    struct stat dir_before;
};
std::optional<FailedDeletion> g_scope_deletion;

// The last component of a path below an existing, mapped directory.
std::string resolve_last(const std::string& dir, const std::string& name) {
    std::string spelling;
    if (name.empty() || name == "." || name == ".." || exists(dir + name) ||
        !find_case_insensitive(dir, name, spelling))
        return dir + name;
    return dir + spelling;
}

// The DOS text as a host path spelled as given: the drive dropped, each
// separator a '/'; its components, split at the separators (the second byte
// of a double-byte character, which may be 0x5C, stays inside its component).
std::string spelled_as_given(std::string_view dos, std::vector<std::string>* parts = nullptr) {
    if (dos.size() >= 2 && dos[1] == ':') dos.remove_prefix(2);
    if (parts) parts->assign(1, std::string());
    std::string as_given;
    for (size_t i = 0; i < dos.size();) {
        const size_t len = sjis_char_length(dos, i);
        if (is_separator_char(dos, i, len)) {
            if (parts) parts->emplace_back();
            as_given += '/';
        } else {
            if (parts) parts->back().append(dos.substr(i, len));
            as_given.append(dos.substr(i, len));
        }
        i += len;
    }
    return as_given;
}

}  // namespace

std::string host_path(std::string_view dos) {
    std::vector<std::string> parts;
    const std::string as_given = spelled_as_given(dos, &parts);
    // The directory part was mapped before (the output directory is, for
    // every file): only the last component is left to match.
    const std::string given_parent = as_given.substr(0, as_given.size() - parts.back().size());
    if (parts.size() > 1) {
        const auto memo = g_parents.find(given_parent);
        if (memo != g_parents.end() &&
            (g_scope_checked == given_parent ||
             (exists(memo->second) && (memo->second == given_parent || !exists(given_parent))))) {
            if (g_scope_depth > 0) g_scope_checked = given_parent;
            return resolve_last(memo->second, parts.back());
        }
    }
    // Every component exists as spelled: nothing to match.
    if (exists(as_given)) return as_given;

    std::string out;
    bool resolving = true;  // false once a component is missing: nothing below it exists
    for (size_t k = 0; k < parts.size(); ++k) {
        const std::string& part = parts[k];
        if (k > 0) out += '/';
        if (part.empty() || part == "." || part == ".." || !resolving) {
            out += part;
            continue;
        }
        const std::string parent = out;
        const std::string spelled = out + part;
        if (exists(spelled)) {
            out = spelled;
            continue;
        }
        std::string spelling;
        if (find_case_insensitive(parent, part, spelling)) {
            out += spelling;
        } else {
            out = spelled;
            resolving = false;
        }
        if (k + 2 == parts.size() && resolving) g_parents[given_parent] = out + '/';
    }
    return out;
}

// Reading needs no mapping when the path opens as spelled: then every
// component exists as spelled, and the mapping would give the same path.
FILE* host_fopen_read(std::string_view dos_path) {
    if (FILE* f = std::fopen(spelled_as_given(dos_path).c_str(), "rb")) return f;
    return std::fopen(host_path(dos_path).c_str(), "rb");
}

int host_stat(std::string_view dos_path, struct stat* st) {
    if (::stat(spelled_as_given(dos_path).c_str(), st) == 0) return 0;
    return ::stat(host_path(dos_path).c_str(), st);
}

int host_unlink(std::string_view dos_path) {
    g_scope_deletion.reset();
    const std::string path = map_for_change(dos_path);
    const struct stat before = dir_state(path);
    const int r = ::unlink(path.c_str());
    if (r == 0) {
        note_change(path, false, before);
    } else if (g_scope_depth > 0) {
        const int saved = errno;
        g_scope_deletion = FailedDeletion{std::string(dos_path), path, before};
        errno = saved;
    }
    return r;
}

int host_create(std::string_view dos_path) {
    std::string path;
    struct stat before;
    if (g_scope_deletion && g_scope_deletion->dos == dos_path) {
        path = g_scope_deletion->path;
        before = g_scope_deletion->dir_before;
    } else {
        path = map_for_change(dos_path);
        before = dir_state(path);
    }
    g_scope_deletion.reset();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0) note_change(path, true, before);
    return fd;
}

HostPathScope::HostPathScope() { ++g_scope_depth; }

HostPathScope::~HostPathScope() {
    if (--g_scope_depth == 0) {
        g_scope_checked.clear();
        g_scope_deletion.reset();
    }
}

}  // namespace varnex
