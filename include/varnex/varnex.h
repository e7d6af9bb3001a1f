// varnex as a library: the containers of the games' graphics data (an
// archive pair with ".xGK" extensions, or a ".DAT" data file with its ".IDX"
// index table) opened from paths or from memory, their entries listed as
// varnex-tool lists them, converted to the bytes varnex writes, tested, and
// rebuilt from edited files as varnex-tool pack rebuilds them.
//
// Nothing here prints or touches the process's state (locale, signals,
// working directory). A failure is thrown as varnex::Error with its reason
// in English; pack's refusals come back as values. Each container is a run
// of its own (its own heap, its own files): different containers work on
// different threads at once, and the calls on one container take turns.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#define VARNEX_API
#else
#define VARNEX_API __attribute__((visibility("default")))
#endif

namespace varnex {

// Every failure of the library: the container cannot be opened, an entry
// is damaged, a name is no entry. what() is the reason in English.
class VARNEX_API Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the paths given and the texts returned are spelled. utf8: paths are
// the host's UTF-8 text, as in a UTF-8 locale; shift_jis: paths are the DOS
// tool's Shift-JIS bytes, as in the C locale. Entry names come both ways
// whatever the choice (Entry::name, Entry::name_bytes).
enum class Texts { utf8, shift_jis };

// A container held in memory: its file name (which decides, as on disk,
// the group letter, the shared directory of GR and the output names) and
// its bytes.
struct File {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// One entry, as `varnex-tool list --json` lists it (the same names and
// values; what the listing writes as null is empty here).
struct Entry {
    std::int32_t record = 0;
    std::optional<std::string> group;        // archives: the group letter ("A" ...)
    std::optional<std::string> kind;         // archives: the kind byte as text ("\x01" when not printable)
    std::optional<std::uint8_t> kind_byte;   // archives: the kind byte
    std::int64_t offset = 0;
    std::int64_t stored_size = 0;
    std::string result;                      // "stored", "sg_image", "expanded", "sprite_set" or "damaged"
    std::optional<std::string> name;         // the output name as UTF-8; empty when damaged
    std::optional<std::string> name_bytes;   // the output name as the DOS bytes varnex writes
    std::optional<std::int64_t> written_size;
    std::optional<std::string> error;        // why it is damaged, in English

    bool damaged() const { return result == "damaged"; }
};

// The palette block's record, and the name varnex gives that record.
struct Palette {
    std::int32_t record = 0;
    std::string name;
};

// What pack made: when proven, every container it writes under its file
// name (a plain pair's control archive is only read, so it is not among
// them); else the refusals (entries that do not round-trip) or the failure
// that stopped it, and nothing.
struct PackResult {
    std::map<std::string, std::vector<std::uint8_t>> containers;
    std::vector<std::string> refusals;
    std::optional<std::string> failure;
    std::vector<std::string> warnings;  // files left out, the packed result stands
    int unchanged = 0, changed = 0, added = 0, kept = 0, ignored = 0;
    std::int64_t bytes_before = 0, bytes_after = 0;

    bool proven() const { return refusals.empty() && !failure; }
};

// Handed each entry as the opening lists it, with the bytes varnex writes
// for it (none when damaged), both valid during the call only: a caller
// that wants every entry's bytes gets them at the cost of the listing. It
// must not call the library (the opening holds its lock).
using EntryBytes = std::function<void(const Entry& entry, std::span<const std::uint8_t> bytes)>;

// What an opening with an EntryBytes loads. every_entry: every entry, as
// varnex-tool test converts them, each handed its bytes. converted: what
// must be converted (type F streams, sprite sets), and stored data of up to
// 4 KiB (the read of its head brings it whole), each handed its bytes;
// larger stored data is only looked at, as any opening without an
// EntryBytes does, and handed no bytes (an empty span, its written_size
// above 0): read() reads it straight from the container.
enum class Loads { every_entry, converted };

class VARNEX_API Container {
public:
    // An archive pair (CTRL.xGK CONV.xGK; GR.xGK reads through the control
    // archive's directory) or a data file (FILE.DAT, its FILE.IDX found
    // beside it in any case), opened from the disk as varnex opens them.
    // The container holds its files open until it goes: later reads read
    // the files it listed, as they are then, even where a path has come to
    // name another file or none.
    static Container open(const std::string& control, const std::string& conversion, Texts texts = Texts::utf8,
                          const EntryBytes& each = {}, Loads loads = Loads::every_entry);
    static Container open(const std::string& data_file, Texts texts = Texts::utf8, const EntryBytes& each = {},
                          Loads loads = Loads::every_entry);
    // The same from memory, told apart by the first name as on the disk:
    // the control and the conversion archive, or the data file and its
    // index table (whatever its name). The container holds the bytes.
    static Container open_memory(File first, File second, Texts texts = Texts::utf8, const EntryBytes& each = {},
                                 Loads loads = Loads::every_entry);

    Container(Container&&) noexcept;
    Container& operator=(Container&&) noexcept;
    ~Container();

    // "pair", "shared" (a GR pair) or "data".
    const std::string& mode() const;
    // The containers as given (UTF-8).
    const std::vector<std::string>& containers() const;
    // Archives: the size of the directory walked.
    std::optional<std::int32_t> directory_bytes() const;
    // Empty when the search found no palette block: varnex stops before
    // its first file then, and test() counts it as damage.
    const std::optional<Palette>& palette() const;

    // Every entry in record order; damaged ones included. A palette search
    // that failed in the control archive lists that record first.
    const std::vector<Entry>& entries() const;
    // The entry varnex writes under name (its output name, compared
    // case-blind as on DOS, in UTF-8 or as DOS bytes); null when none.
    const Entry* find(std::string_view name) const;

    // The bytes varnex writes for the entry, converted anew, or for stored
    // data its stored bytes read from the container; Error with the reason
    // when it is damaged, or when it no longer loads (the containers
    // were cut or changed in place since the opening).
    std::vector<std::uint8_t> read(const Entry& entry) const;
    // The same bytes handed to take, valid during the call only. take must
    // not call the library (the read holds its lock).
    void read(const Entry& entry, const std::function<void(std::span<const std::uint8_t>)>& take) const;
    // The same bytes in memory the caller owns: into(size) is asked once,
    // for size bytes that stay valid until the call returns; stored data is
    // read straight into them, a conversion copied (copy_bytes). into must
    // not call the library (the read holds its lock).
    void read_into(const Entry& entry, const std::function<void*(std::size_t size)>& into) const;
    // The entry's stored bytes as the container holds them.
    std::vector<std::uint8_t> raw(const Entry& entry) const;
    // The same bytes read straight into memory the caller owns: into(size)
    // is asked once, after the container has been opened at the entry, for
    // size bytes that stay valid until the call returns. into must not
    // call the library (the read holds its lock).
    void raw(const Entry& entry, const std::function<void*(std::size_t size)>& into) const;

    // The damaged entries as the opening found them (empty when varnex
    // converts every entry): those varnex-tool test lists, but for a read
    // error inside stored data of more than 4 KiB, which the opening only
    // looked at and only that entry's read() meets.
    std::vector<Entry> test() const;
    // True when varnex would convert the containers without a failure, as
    // far as the opening saw: no damaged entry and a palette block found.
    bool sound() const;

    // The containers rebuilt with the given files in place of (or beside)
    // the entries under their output names, proven by converting the result
    // in memory as varnex-tool pack proves it. Entries without a file keep
    // their bytes. The rebuilt containers are the blocks pack made, moved
    // into the result: none is copied.
    PackResult pack(const std::map<std::string, std::vector<std::uint8_t>>& files) const;

private:
    struct State;
    class Taken;
    explicit Container(std::unique_ptr<State> state);
    static Container opened(std::unique_ptr<State> state, const EntryBytes& each, Loads loads);
    std::unique_ptr<State> state_;
};

// The work folder's manifest (WORK/varnex-work.json, which varnex-tool
// unpack writes), field by field under the manifest's own names. Texts are
// UTF-8 as the manifest shows them; each *_hex is the hexadecimal of the
// exact bytes, as the manifest holds it. What the manifest writes as null
// is empty here.
struct WorkBaseFile {
    std::string name;      // the file's name
    std::string name_hex;
    std::string path;      // its absolute path when unpacked
    std::string path_hex;
    std::int64_t size = 0;
    std::string sha256;
};

struct WorkEntry {
    std::int32_t record = 0;
    std::optional<std::string> name;      // the output name; none when damaged
    std::optional<std::string> name_hex;  // its DOS bytes in hexadecimal
    std::optional<std::string> name_bytes;  // its DOS bytes
    std::string result;                   // as varnex-tool list --json gives it
    std::optional<std::int64_t> size;     // the file written, its size and digest
    std::optional<std::string> sha256;
    std::optional<std::string> error;
    bool left_out = false;                  // left out by --include
    std::optional<std::int32_t> replaced_by;  // the later entry whose file took this one's place
};

struct WorkContainer {
    std::string folder;  // the container's file name, its folder below WORK
    std::string folder_hex;
    std::string mode;    // "pair", "gr" or "data"
    std::vector<WorkBaseFile> base;  // control archive first; data file, then its index
    std::optional<std::vector<std::string>> included;  // the --include globs; none when all were written
    std::vector<WorkEntry> entries;
};

struct Work {
    std::string format;     // "varnex-work 1"
    std::string text_mode;  // "bytes" or "utf8": how the entries' names became file names
    std::vector<WorkContainer> containers;
};

// Reads WORK/varnex-work.json, work being the work folder's path (host
// UTF-8 text); Error with the reason when it cannot be read or is no
// manifest of this format.
VARNEX_API Work read_work(const std::string& work);

// Copies an entry's bytes into memory the caller owns, as large as they,
// that nothing has written yet: the host is asked first for large pages
// under a large destination, as the library's own blocks have them, since
// first touching 24 MiB of small pages costs about as much as converting
// them.
VARNEX_API void copy_bytes(std::span<const std::uint8_t> bytes, void* into);

// The library's version, "MAJOR.MINOR".
VARNEX_API const char* version();

}  // namespace varnex
