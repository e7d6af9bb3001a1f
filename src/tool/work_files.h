// The files of the work folder as the host holds them: the base files,
// found as varnex finds a container and taken with their digest, and the
// folder's own paths.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"
#include "pack/work_manifest.h"

namespace varnex {

// The host path of a path typed by the user (a DOS text in bytes mode),
// found whatever the case of its components; "." for an empty one.
std::string work_host_path(const std::string& typed, TextMode dos);

// A path below a host directory.
std::string below(const std::string& host_dir, const std::string& name);

// The largest base file worth reading: an archive's records reach 32 MiB,
// a data file's 4 GiB, and an index table is held whole in 64 MiB.
uint64_t base_file_limit(ManifestMode mode, size_t k);

// Reads the base file at host_path whole: its name, absolute path, size
// and SHA-256 in file, its bytes in bytes. false with why in English.
bool read_base_file(const std::string& host_path, TextMode dos, uint64_t limit, ManifestBaseFile& file, std::vector<uint8_t>& bytes,
                    std::string& why);

// The same without holding the file: its digest taken piece by piece, for
// unpack, which needs no more of the base than its digest (a data file may
// reach 4 GiB). dos: host_path is read as the run reads its containers.
bool digest_base_file(const std::string& host_path, TextMode dos, uint64_t limit, ManifestBaseFile& file, std::string& why);

}  // namespace varnex
