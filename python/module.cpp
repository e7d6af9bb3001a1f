// The Python module varnex over the library: containers opened from paths
// (str, bytes or os.PathLike) or from bytes, entries with the fields of
// `varnex-tool list --json`, read() and raw(), test() and pack().
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <string>

#include "varnex/varnex.h"

namespace py = pybind11;

namespace {

// The module's exceptions, by name: Error, and beneath it DamagedEntry and
// PackRefused (with the refusals as a list).
[[noreturn]] void raise(const char* name, const std::string& message, py::object refusals = py::none()) {
    // The type is looked up by name on the module at each call, so the name must be one that the
    // module's set-up below has assigned. Everything here touches Python objects: the caller must
    // hold the GIL.
    const py::object type = py::module_::import("varnex").attr(name);
    py::object exc = type(message);
    if (!refusals.is_none()) exc.attr("refusals") = refusals;
    // PyErr_SetObject makes exc the pending Python error, and error_already_set takes the pending
    // error up when it is constructed, so no other Python call may come between the two lines.
    PyErr_SetObject(type.ptr(), exc.ptr());
    throw py::error_already_set();
}

// A new bytes object of size bytes for a caller without the GIL, and where
// to write them: the object is made empty under the GIL and filled in place
// after it, without it. No other thread sees it before it is returned.
char* empty_bytes(size_t size, py::object& made) {
    // This also works when the thread holds the GIL already, as read() does on its first call; the
    // lock is given back on return, before the caller fills the object.
    const py::gil_scoped_acquire locked;
    // With a null source the object's contents are uninitialised, so the caller must write all
    // size bytes before Python sees it. The assignment drops whatever made held before, which is
    // why it happens under the lock too.
    made = py::reinterpret_steal<py::object>(PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size)));
    if (!made) throw py::error_already_set();
    // The pointer is good only as long as made holds the object.
    return PyBytes_AS_STRING(made.ptr());
}

// A new bytes object holding bytes, for a caller without the GIL: the one
// copy of the bytes.
py::object filled_bytes(std::span<const std::uint8_t> bytes) {
    // An empty py::object has no reference count to touch, so it can be declared here without the
    // GIL.
    py::object made;
    char* into = empty_bytes(bytes.size(), made);
    varnex::copy_bytes(bytes, into);
    return made;
}

// bytes, bytearray or memoryview.
std::vector<std::uint8_t> bytes_of(const py::handle& value) {
    // Kept for the process's life: it must not be released after the
    // interpreter has ended.
    static const auto* bytes = new py::object(py::module_::import("builtins").attr("bytes"));
    const std::string_view view = (*bytes)(value).cast<py::bytes>();
    return std::vector<std::uint8_t>(view.begin(), view.end());
}

// A path as the host spells it: os.fsencode(os.fspath(path)).
std::string host_path(const py::handle& path) {
    // Left alive for the same reason as the type in bytes_of. Its first use imports a module, so
    // the GIL must be held.
    static const auto* os = new py::module_(py::module_::import("os"));
    // fspath turns an os.PathLike into str or bytes and raises TypeError for other types; fsencode
    // then gives bytes, which the cast takes over unchanged. The result is a C++ string that can
    // be used once the GIL is released.
    std::string host = os->attr("fsencode")(os->attr("fspath")(path)).cast<std::string>();
    // As Python's own open() refuses it: the host would read up to the NUL.
    if (host.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
    return host;
}

// The most bytes of its converted entries that a container keeps from its
// opening for their first read.
constexpr size_t kFirstReads = 64u << 20;

// The Python side's owner of one library container and of the bytes kept from its opening. Each
// PyEntry shares it, so closing it ends them all at once. Its kept bytes are Python objects and
// may be added, handed over or dropped only under the GIL.
class PyContainer {
public:
    // The other methods and bindings reach the library through here, so use after close() becomes
    // a Python ValueError instead of a null dereference.
    const varnex::Container& get() const {
        if (!c_) throw py::value_error("the container is closed");
        return *c_;
    }
    // Calling it again changes nothing, since both steps accept an empty state. Clearing the list
    // drops references to Python objects, so the GIL must be held.
    void close() {
        c_.reset();
        first_reads_.clear();
    }

    // Opens with open(each), which converts what must be converted and only
    // looks at stored data: each converted entry's bytes are kept, while
    // they fit, for the entry's first read (a script reads each entry once,
    // in order), so that reading everything converts each once. Stored
    // data comes without its bytes (fewer than its written size): read()
    // reads it once, straight from the container.
    template <class Open>
    void open(Open&& open) {
        // kept is the total held so far and index the position of the next entry handed over. The
        // calls must come in the order of entries(), as first_read() is later asked by position in
        // that list.
        size_t kept = 0;
        size_t index = 0;
        const varnex::EntryBytes each = [&](const varnex::Entry& e, std::span<const std::uint8_t> bytes) {
            // Counted before the early return, so that a skipped entry still uses up its position
            // and the later ones keep theirs.
            const size_t at = index++;
            // An absent written_size compares unequal and is skipped as well. The subtraction
            // cannot wrap, because kept grows only by sizes that passed this test. With 60 MiB
            // kept, for example, a 5 MiB entry is passed over, while a 3 MiB one after it still
            // fits and brings the total to 63 MiB.
            if (e.damaged() || e.written_size != static_cast<std::int64_t>(bytes.size()) ||
                bytes.size() > kFirstReads - kept)
                return;
            // The span is valid only during this call, so the bytes must be copied now. The copy
            // is made before the lock below is taken, which leaves other Python threads running
            // through it.
            py::object first = filled_bytes(bytes);
            // The opening converts without the GIL; the list takes it.
            const py::gil_scoped_acquire locked;
            kept += bytes.size();
            // Positions rise from call to call, so appending keeps the list sorted, as the binary
            // search in first_read() needs. The move leaves first empty, so its destruction after
            // the lock is gone touches no reference count.
            first_reads_.emplace_back(at, std::move(first));
        };
        // Converting every entry takes long: other threads run meanwhile.
        // The words were taken from their Python objects before.
        py::gil_scoped_release unlocked;
        // Here open is the callable passed in, not this method. If it throws, c_ stays null and
        // unwinding takes the GIL back before opened() handles the error and drops this object
        // with the bytes kept so far.
        c_ = std::make_unique<varnex::Container>(open(each));
    }
    // The bytes kept for the entry's first read, handed over; None else.
    py::object first_read(size_t i) {
        // The list can have gaps, so the search finds the first position not below i and the next
        // line checks that it is the one asked for. With 0, 2 and 5 kept, asking for 3 lands on 5
        // and gives None.
        const auto kept = std::lower_bound(first_reads_.begin(), first_reads_.end(), i,
                                           [](const auto& k, size_t at) { return k.first < at; });
        if (kept == first_reads_.end() || kept->first != i) return py::none();
        // None takes the object's place, so the list keeps its length and order. A second read of
        // the same entry finds that None and goes to the library, and the memory now belongs to
        // the caller alone.
        return std::exchange(kept->second, py::none());
    }

private:
    // Null until an opening has succeeded, and again after close().
    std::unique_ptr<varnex::Container> c_;
    // The kept bytes by entry index, in index order.
    std::vector<std::pair<size_t, py::object>> first_reads_;
};

// An entry of a container, which it keeps open.
struct PyEntry {
    // Shared ownership keeps the PyContainer alive after Python has dropped its own reference. An
    // explicit close() still takes effect, and get() then raises.
    std::shared_ptr<PyContainer> container;
    // The position in entries(), which is also the key for first_read().
    size_t index;
    const varnex::Entry& get() const { return container->get().entries().at(index); }
};

// Runs open once, before it returns, so the callables passed in may capture their caller's locals
// by reference. The PyContainer is made under a shared_ptr from the start because the entries will
// share it.
template <class Open>
std::shared_ptr<PyContainer> opened(Open&& open) {
    auto c = std::make_shared<PyContainer>();
    try {
        c->open(open);
    } catch (const varnex::Error& e) {
        // The GIL, released inside open(), is held again here: leaving that scope by the exception
        // has restored it, and raise() needs it. raise() does not return, so the return below is
        // reached only after a successful opening.
        raise("Error", e.what());
    }
    return c;
}

// The explicit py::object gives both branches of the conditional one type.
py::object optional_text(const std::optional<std::string>& s) { return s ? py::object(py::str(*s)) : py::none(); }

}  // namespace

// The exceptions are set up first, Error before the two that take it as their base. Their
// attribute names must match the strings passed to raise().
PYBIND11_MODULE(varnex, m) {
    m.doc() = "The containers of old Japanese games' graphics data (.xGK archive pairs, .DAT data files): list, read, "
              "test and rebuild their entries as varnex and varnex-tool do.";
    m.attr("__version__") = varnex::version();

    // The call returns a new reference, which reinterpret_steal takes over; the module gets a
    // reference of its own from the assignment below.
    const auto error = py::reinterpret_steal<py::object>(PyErr_NewExceptionWithDoc(
        "varnex.Error", "A container cannot be opened or used; the reason in English.", PyExc_Exception, nullptr));
    m.attr("Error") = error;
    // With Error as its base, a script's except varnex.Error catches this one and PackRefused too.
    m.attr("DamagedEntry") = py::reinterpret_steal<py::object>(PyErr_NewExceptionWithDoc(
        "varnex.DamagedEntry", "An entry that varnex cannot convert; the reason in English.", error.ptr(), nullptr));
    m.attr("PackRefused") = py::reinterpret_steal<py::object>(PyErr_NewExceptionWithDoc(
        "varnex.PackRefused", "pack proved no result: .refusals lists why, one reason per entry.", error.ptr(),
        nullptr));

    // No constructor is registered, so Python code gets entries only from a container's iteration,
    // lookup or test(). Each property goes through get() and therefore raises ValueError once the
    // container is closed.
    py::class_<PyEntry>(m, "Entry", "One entry of a container, with the fields of varnex-tool list --json.")
        .def_property_readonly("record", [](const PyEntry& e) { return e.get().record; }, "The record number.")
        .def_property_readonly("group", [](const PyEntry& e) { return optional_text(e.get().group); },
                               "Archives: the group letter; None in a data file.")
        .def_property_readonly("kind", [](const PyEntry& e) { return optional_text(e.get().kind); },
                               "Archives: the kind byte as text (\\xNN when not printable); None in a data file.")
        .def_property_readonly("kind_byte", [](const PyEntry& e) { return e.get().kind_byte; },
                               "Archives: the kind byte; None in a data file.")
        .def_property_readonly("offset", [](const PyEntry& e) { return e.get().offset; }, "Where its bytes begin.")
        .def_property_readonly("stored_size", [](const PyEntry& e) { return e.get().stored_size; },
                               "How many bytes it is stored in.")
        .def_property_readonly("result", [](const PyEntry& e) { return e.get().result; },
                               "'stored', 'sg_image', 'expanded', 'sprite_set' or 'damaged'.")
        .def_property_readonly("name", [](const PyEntry& e) { return optional_text(e.get().name); },
                               "The output name varnex gives it, as text; None when damaged.")
        .def_property_readonly("name_bytes",
                               [](const PyEntry& e) -> py::object {
                                   // Wrapped as bytes by hand, because a std::string returned as
                                   // it is would be decoded as UTF-8, and DOS bytes need not be
                                   // valid UTF-8.
                                   const auto& n = e.get().name_bytes;
                                   return n ? py::object(py::bytes(*n)) : py::none();
                               },
                               "The output name as the DOS bytes varnex writes; None when damaged.")
        .def_property_readonly("written_size", [](const PyEntry& e) { return e.get().written_size; },
                               "How many bytes varnex writes; None when damaged.")
        .def_property_readonly("error", [](const PyEntry& e) { return optional_text(e.get().error); },
                               "Why it is damaged, in English; None otherwise.")
        .def(
            "read",
            [](const PyEntry& e) {
                // The order matters: a closed container raises first, then a damaged entry, then
                // the bytes kept from the opening are used up, and only after that does the
                // library load the entry again.
                const varnex::Container& c = e.container->get();
                const varnex::Entry& entry = e.get();
                if (entry.damaged()) raise("DamagedEntry", entry.error.value_or("damaged"));
                py::object first = e.container->first_read(e.index);
                if (!first.is_none()) return first;
                // Made for the size listed while the GIL is held; another
                // size (the containers changed) gets an object of its own.
                const auto listed = static_cast<size_t>(entry.written_size.value_or(0));
                // Declared outside the try block, so that it outlives the stretch without the GIL
                // and is returned or destroyed with the lock held.
                py::object bytes;
                char* const made = empty_bytes(listed, bytes);
                try {
                    // Expanding a large entry takes long: other threads run
                    // meanwhile. Its bytes, or stored data read from the
                    // container, go straight into the new object.
                    py::gil_scoped_release unlocked;
                    // The callback runs without the GIL. When the size is the listed one it needs
                    // no Python call at all. If 1000 bytes were listed and 900 come now,
                    // empty_bytes takes the lock, drops the 1000-byte object and puts a 900-byte
                    // one in bytes; made is then stale and is not used again.
                    c.read_into(entry, [&](size_t size) -> void* {
                        return size == listed ? made : empty_bytes(size, bytes);
                    });
                } catch (const varnex::Error& err) {
                    // An entry listed as sound can still end here, when the containers were
                    // changed after the opening. Leaving the try block has already taken the GIL
                    // back for raise().
                    raise("DamagedEntry", err.what());
                }
                return bytes;
            },
            "The bytes varnex writes for it. Raises DamagedEntry(reason) when it is damaged.")
        .def(
            "raw",
            [](const PyEntry& e) {
                // Unlike read(), this does not refuse a damaged entry: the stored bytes are asked
                // for without any conversion.
                const varnex::Container& c = e.container->get();
                const varnex::Entry& entry = e.get();
                py::object bytes;
                try {
                    // Read from the container straight into the new object.
                    py::gil_scoped_release unlocked;
                    // The object is made only once the library names the size, so the callback
                    // takes the GIL for that moment; the reading itself goes on without it.
                    c.raw(entry, [&](size_t size) -> void* { return empty_bytes(size, bytes); });
                } catch (const varnex::Error& err) {
                    raise("DamagedEntry", err.what());
                }
                return bytes;
            },
            "The stored bytes as the container holds them.")
        .def("__repr__", [](const PyEntry& e) {
            // A damaged entry has no name and shows as, say, <varnex.Entry 12 damaged>; otherwise
            // the name follows, quoted and escaped by Python's repr. As it goes through get(),
            // even printing an entry raises after close().
            const varnex::Entry& x = e.get();
            return "<varnex.Entry " + std::to_string(x.record) + " " + x.result +
                   (x.name ? " " + py::repr(py::str(*x.name)).cast<std::string>() : std::string()) + ">";
        });

    // The shared_ptr holder matches what opened() returns. It lets the methods below take the
    // container as a shared_ptr and hand that same ownership to each PyEntry they make.
    py::class_<PyContainer, std::shared_ptr<PyContainer>>(
        m, "Container", "Containers opened by varnex.open(); iterate for their entries in record order.")
        .def_property_readonly("mode", [](const PyContainer& c) { return c.get().mode(); },
                               "'pair', 'shared' (a GR pair, one directory) or 'data'.")
        .def_property_readonly("containers", [](const PyContainer& c) { return c.get().containers(); },
                               "The containers as given.")
        .def_property_readonly("directory_bytes", [](const PyContainer& c) { return c.get().directory_bytes(); },
                               "Archives: the size of the directory walked; None for a data file.")
        .def_property_readonly(
            "palette",
            [](const PyContainer& c) -> py::object {
                // A new dict is built at each access, so changing it in Python does not change the
                // container.
                const auto& p = c.get().palette();
                if (!p) return py::none();
                py::dict d;
                d["record"] = p->record;
                d["name"] = p->name;
                return d;
            },
            "{'record': n, 'name': s} of the palette block; None when none was found (varnex stops then).")
        .def("__len__", [](const PyContainer& c) { return c.get().entries().size(); })
        .def(
            "__iter__",
            [](const std::shared_ptr<PyContainer>& c) {
                // The whole list is built before the iteration starts. Closing the container
                // halfway does not stop the loop, but the entries it still yields raise when they
                // are used.
                py::list entries;
                for (size_t i = 0; i < c->get().entries().size(); ++i) entries.append(py::cast(PyEntry{c, i}));
                return py::iter(entries);
            },
            "The entries in record order, damaged ones included.")
        .def(
            "__getitem__",
            [](const std::shared_ptr<PyContainer>& c, const py::object& name) {
                // A bytes key is taken as it stands and a str becomes UTF-8, the two spellings
                // find() compares. Any other object is looked up by its str() text, so 5 is
                // searched for as "5".
                const std::string key =
                    py::isinstance<py::bytes>(name) ? name.cast<std::string>() : py::str(name).cast<std::string>();
                const varnex::Entry* e = c->get().find(key);
                if (e == nullptr) throw py::key_error(py::repr(name).cast<std::string>());
                // The subtraction needs find() to return a pointer into the very vector that
                // entries() returns: for its fourth element it gives 3.
                return PyEntry{c, static_cast<size_t>(e - c->get().entries().data())};
            },
            "The entry varnex writes under this output name (str or bytes), case-blind as on DOS; KeyError otherwise.")
        .def(
            "test",
            [](const std::shared_ptr<PyContainer>& c) {
                // Nothing is converted again here. An empty list, which is false in Python, means
                // the opening listed no damaged entry.
                py::list damaged;
                const auto& entries = c->get().entries();
                for (size_t i = 0; i < entries.size(); ++i)
                    if (entries[i].damaged()) damaged.append(py::cast(PyEntry{c, i}));
                return damaged;
            },
            "The damaged entries as the opening found them: those varnex-tool test lists, but for a read error "
            "inside stored data of more than 4 KiB, which only that entry's read() meets.")
        .def(
            "pack",
            [](const PyContainer& c, const py::object& files) {
                // Any mapping, as a dict is taken.
                static const auto* mapping = new py::object(py::module_::import("collections.abc").attr("Mapping"));
                // A list of pairs is refused here too, with TypeError, before any file is taken.
                if (!py::isinstance(files, *mapping)) throw py::type_error("pack takes a mapping of names to bytes");
                // All names and bytes are brought into C++ containers first, because pack runs
                // without the GIL and must not depend on Python objects that other threads may
                // change meanwhile.
                std::map<std::string, std::vector<std::uint8_t>> edited;
                for (const py::handle item : files.attr("items")()) {
                    const auto pair = item.cast<py::tuple>();
                    if (pair.size() != 2) throw py::type_error("a mapping's items are (name, bytes) pairs");
                    const py::handle name = pair[0];
                    const std::string key = py::isinstance<py::bytes>(name) ? name.cast<std::string>()
                                                                             : py::str(name).cast<std::string>();
                    // A str and a bytes key with the same bytes, such as "A" and b"A", fall on one
                    // key, and the later item replaces the earlier. Names that differ in case stay
                    // separate here.
                    edited[key] = bytes_of(pair[1]);
                }
                // Declared outside the block, so that the result is examined below with the GIL
                // held again.
                varnex::PackResult r;
                {
                    py::gil_scoped_release unlocked;
                    r = c.get().pack(edited);
                }
                if (!r.proven()) {
                    py::list refusals;
                    // The refusals keep the library's order, and a failure, if there is one, comes
                    // last.
                    for (const std::string& s : r.refusals) refusals.append(s);
                    if (r.failure) refusals.append(*r.failure);
                    // The whole chain of additions belongs to the second branch: a failure gives
                    // its own text alone, otherwise the message reads "1 entry does not
                    // round-trip" or "3 entries do not round-trip".
                    std::string message = r.failure ? *r.failure : std::to_string(r.refusals.size()) +
                                                                        (r.refusals.size() == 1 ? " entry does" : " entries do") +
                                                                        " not round-trip";
                    raise("PackRefused", message, refusals);
                }
                // A file left out is the caller's mistake as often as not (a
                // misspelt name): the result stands, and says so.
                const py::object warn = py::module_::import("warnings").attr("warn");
                // Where the script's filters turn warnings into errors, the first of these calls
                // throws and the rebuilt containers are not returned.
                for (const std::string& w : r.warnings) warn(py::str(w), py::handle(PyExc_UserWarning), 2);
                // Copying is kept apart from building the dict: the copies can run without the
                // GIL, the dict cannot. The vector lives outside the block so that its objects are
                // destroyed under the lock.
                std::vector<py::object> made;
                {
                    // Each rebuilt container is copied once, into its object.
                    py::gil_scoped_release unlocked;
                    for (const auto& [name, bytes] : r.containers) made.push_back(filled_bytes(bytes));
                }
                py::dict out;
                // Both loops walk the same unchanged std::map, whose order is fixed by its keys,
                // so the n-th object made is the one for the n-th name.
                auto object = made.begin();
                for (const auto& [name, bytes] : r.containers) out[py::str(name)] = std::move(*object++);
                return out;
            },
            py::arg("files"),
            "The containers rebuilt with these files ({output name: bytes}) in place of their entries or as new "
            "ones, proven by converting the result as varnex-tool pack does: {container file name: bytes}. "
            "Raises PackRefused(refusals) when an entry does not round-trip; a name that cannot be an entry of "
            "the container is left out with a UserWarning.")
        .def("close", &PyContainer::close, "Frees the container; its entries can no longer be read.")
        .def("__enter__", [](const std::shared_ptr<PyContainer>& c) { return c; })
        .def("__exit__", [](PyContainer& c, const py::args&) { c.close(); });

    m.def(
        "open",
        [](const py::object& first, const py::object& second) {
            // Paths become C++ strings here, while the GIL is held. Without a second path the
            // library is asked for a data file, with one for an archive pair.
            const std::string a = host_path(first);
            if (second.is_none())
                return opened([&](const varnex::EntryBytes& each) {
                    return varnex::Container::open(a, varnex::Texts::utf8, each, varnex::Loads::converted);
                });
            const std::string b = host_path(second);
            return opened([&](const varnex::EntryBytes& each) {
                return varnex::Container::open(a, b, varnex::Texts::utf8, each, varnex::Loads::converted);
            });
        },
        py::arg("first"), py::arg("second") = py::none(),
        "Opens an archive pair (CTRL.xGK, CONV.xGK) or a data file (FILE.DAT, its .IDX beside it) as varnex does. "
        "Paths are str, bytes or os.PathLike. Raises varnex.Error with the reason when they cannot be read.");
    // This class and the three Work classes below bind plain values read from a manifest. They
    // hold no container open, have no close(), and their fields are read-only.
    py::class_<varnex::WorkBaseFile>(m, "WorkBaseFile", "A base file of a container in a work folder's manifest.")
        .def_readonly("name", &varnex::WorkBaseFile::name, "The file's name, as text.")
        .def_readonly("name_hex", &varnex::WorkBaseFile::name_hex, "The hexadecimal of the name's bytes.")
        .def_readonly("path", &varnex::WorkBaseFile::path, "Its absolute path when unpacked, as text.")
        .def_readonly("path_hex", &varnex::WorkBaseFile::path_hex, "The hexadecimal of the path's bytes.")
        .def_readonly("size", &varnex::WorkBaseFile::size, "Its size in bytes when unpacked.")
        .def_readonly("sha256", &varnex::WorkBaseFile::sha256, "Its SHA-256 when unpacked, in hexadecimal.");
    py::class_<varnex::WorkEntry>(m, "WorkEntry", "What unpack wrote for one entry.")
        .def_readonly("record", &varnex::WorkEntry::record, "The record number.")
        .def_readonly("name", &varnex::WorkEntry::name, "The output name as text; None when damaged.")
        .def_readonly("name_hex", &varnex::WorkEntry::name_hex, "The hexadecimal of the name's DOS bytes; None when damaged.")
        .def_property_readonly("name_bytes",
                               [](const varnex::WorkEntry& e) -> py::object {
                                   // Made as bytes by hand for the same reason as in Entry: a
                                   // plain read-only field would be decoded as UTF-8.
                                   return e.name_bytes ? py::object(py::bytes(*e.name_bytes)) : py::none();
                               },
                               "The name's DOS bytes; None when damaged.")
        .def_readonly("result", &varnex::WorkEntry::result, "As varnex-tool list --json gives it.")
        .def_readonly("size", &varnex::WorkEntry::size,
                      "The size of the file written; None when damaged, left out or its write failed.")
        .def_readonly("sha256", &varnex::WorkEntry::sha256, "The SHA-256 of the file written; None as for size.")
        .def_readonly("error", &varnex::WorkEntry::error, "Why it was not written; None otherwise.")
        .def_readonly("left_out", &varnex::WorkEntry::left_out, "Left out by --include.")
        .def_readonly("replaced_by", &varnex::WorkEntry::replaced_by,
                      "The record of a later entry whose name differs only in case and whose file took its place.");
    // base, included and entries are vectors, turned into a new Python list at each access:
    // appending to such a list does not change the manifest object.
    py::class_<varnex::WorkContainer>(m, "WorkContainer", "One container's folder in a work folder.")
        .def_readonly("folder", &varnex::WorkContainer::folder, "The container's file name: its folder below WORK.")
        .def_readonly("folder_hex", &varnex::WorkContainer::folder_hex, "The hexadecimal of the folder's bytes.")
        .def_readonly("mode", &varnex::WorkContainer::mode, "'pair', 'gr' or 'data'.")
        .def_readonly("base", &varnex::WorkContainer::base, "The base files: control archive first; data file, then index.")
        .def_readonly("included", &varnex::WorkContainer::included, "The --include globs; None when all were written.")
        .def_readonly("entries", &varnex::WorkContainer::entries, "Every entry in record order.");
    py::class_<varnex::Work>(m, "Work", "A work folder's manifest, varnex-work.json, under its own field names.")
        .def_readonly("format", &varnex::Work::format, "'varnex-work 1'.")
        .def_readonly("text_mode", &varnex::Work::text_mode, "'bytes' or 'utf8': how names became file names.")
        .def_readonly("containers", &varnex::Work::containers, "The containers unpacked.");
    m.def(
        "read_work",
        [](const py::object& work) {
            // Converted outside the try block: a path of the wrong type or with a NUL raises
            // Python's TypeError or ValueError, not varnex.Error.
            const std::string host = host_path(work);
            try {
                // The GIL stays held during this call, unlike in the openings, so other Python
                // threads wait for it.
                return varnex::read_work(host);
            } catch (const varnex::Error& e) {
                raise("Error", e.what());
            }
        },
        py::arg("work"),
        "Reads the manifest (varnex-work.json) of a work folder that varnex-tool unpack made. The path is str, "
        "bytes or os.PathLike. Raises varnex.Error with the reason when it cannot be read or is no manifest.");
    m.def(
        "from_bytes",
        [](const py::tuple& first, const py::tuple& second) {
            if (first.size() != 2 || second.size() != 2) throw py::type_error("expected (file name, bytes) twice");
            // The name follows the same rules as a path on disk: str, bytes or os.PathLike, and no
            // NUL. Both Files are complete before the opening releases the GIL.
            varnex::File a{host_path(first[0]), bytes_of(first[1])};
            varnex::File b{host_path(second[0]), bytes_of(second[1])};
            // The callable moves a and b out, so it can be run only once, which is how often
            // opened() runs it. Moving hands the library the blocks themselves and spares a second
            // copy of the containers.
            return opened([&](const varnex::EntryBytes& each) {
                return varnex::Container::open_memory(std::move(a), std::move(b), varnex::Texts::utf8, each,
                                                     varnex::Loads::converted);
            });
        },
        py::arg("first"), py::arg("second"),
        "Opens containers held in memory: from_bytes((control name, bytes), (conversion name, bytes)) or "
        "from_bytes((data file name, bytes), (index table name, bytes)). The names decide as file names do.");
}
