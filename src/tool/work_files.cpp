#include "tool/work_files.h"

#include <cerrno>
#include <cstring>

#include "base/path_rule.h"
#include "containers/archive.h"
#include "platform/absolute_path.h"
#include "base/byte_source.h"
#include "platform/input_files.h"
#include "base/heap.h"
#include "platform/file_system.h"
#include "platform/host_path.h"
#include "platform/sha256.h"

namespace varnex {

std::string work_host_path(const std::string& typed, TextMode dos) {
    std::string host = host_path(typed, dos);
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    return host.empty() ? "." : host;
}

std::string below(const std::string& host_dir, const std::string& name) {
    return host_dir == "/" ? "/" + name : host_dir + "/" + name;
}

uint64_t base_file_limit(ManifestMode mode, size_t k) {
    if (mode != ManifestMode::data) return 2ull * kMaxArchiveField;
    return k == 0 ? 0xFFFFFFFFull : kHeapBudget;
}

bool read_base_file(const std::string& host_path, TextMode dos, uint64_t limit, ManifestBaseFile& file, std::vector<uint8_t>& bytes,
                    std::string& why) {
    switch (read_whole_file(host_path, static_cast<size_t>(limit), bytes)) {
        case WholeFile::read: break;
        case WholeFile::too_large: why = "it is larger than any container of its kind"; return false;
        case WholeFile::cut_short: why = "the file was cut short while it was read (another program is changing it)"; return false;
        case WholeFile::failed:
            why = errno == EISDIR ? "it is a directory" : errno == ESPIPE ? "it is no regular file" : std::strerror(errno);
            return false;
    }
    if (!absolute_path(host_path, file.path)) {
        why = std::strerror(errno);
        return false;
    }
    // The name as found, a link's own where it is one.
    file.name = std::string(file_name_part(host_path, dos));
    file.size = static_cast<int64_t>(bytes.size());
    file.sha256 = sha256_hex(bytes);
    return true;
}

bool digest_base_file(const std::string& host_path, TextMode dos, uint64_t limit, ManifestBaseFile& file, std::string& why) {
    const InputFiles& files = host_files(dos);
    const int64_t size = files.size_of(host_path);
    const std::unique_ptr<ByteSource> source = size < 0 ? nullptr : files.open(host_path);
    if (source == nullptr) {
        why = errno == EISDIR ? "it is a directory" : errno == ESPIPE ? "it is no regular file" : std::strerror(errno);
        return false;
    }
    if (static_cast<uint64_t>(size) > limit) {
        why = "it is larger than any container of its kind";
        return false;
    }
    Sha256 hash;
    // A piece that stays in the processor's cache from the read that fills
    // it to the digest that reads it: with containers unpacked at once, a
    // piece of 1 MiB went out to memory and back (a base digest took 10 to
    // 15 ms where one alone takes 6), and was fresh memory besides.
    std::vector<uint8_t> piece(size_t{128} << 10);
    int64_t read = 0;
    for (size_t got; (got = source->read(piece.data(), piece.size())) > 0; read += static_cast<int64_t>(got))
        hash.update(std::span<const uint8_t>(piece.data(), got));
    if (source->failed()) {
        why = std::strerror(errno);
        return false;
    }
    // Another program changing it meanwhile: its digest would pin nothing.
    if (read != size || files.size_of(host_path) != size) {
        why = "the file changed while it was read (another program is changing it)";
        return false;
    }
    if (!absolute_path(host_path, file.path)) {
        why = std::strerror(errno);
        return false;
    }
    file.name = std::string(file_name_part(host_path, dos));
    file.size = size;
    file.sha256 = sha256_hex(hash.finish());
    return true;
}

}  // namespace varnex
