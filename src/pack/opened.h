// A container as varnex opens it, from bytes in memory: the pair or the data
// file through the drivers, their heap blocks held for the walk (what a
// conversion of it holds), and why it cannot be converted when it cannot.
#pragma once
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "drivers/archive_pair.h"
#include "drivers/data_file_run.h"
#include "pack/findings.h"
#include "pack/memory_files.h"
#include "pack/model.h"

namespace varnex {

class OpenedContainer {
public:
    // bytes: per container of input.base, what to open (the base or the result).
    OpenedContainer(Heap& heap, const PackInput& input, const std::vector<std::span<const uint8_t>>& bytes);
    OpenedContainer(const OpenedContainer&) = delete;
    OpenedContainer& operator=(const OpenedContainer&) = delete;

    // Why varnex stops before the first entry; none when it converts.
    const std::optional<Finding>& refusal() const { return refusal_; }

    const EntrySource& entries() const { return *entries_; }
    int32_t records() const { return entries_->records(); }
    // The record's fields: archives from the walked directory, data files
    // from the index table.
    DirEntry record(int32_t i) const;
    bool sgn(int32_t i) const;
    int32_t palette_record() const;
    std::span<const uint8_t> palette() const;
    const PairNames& names() const { return pair_.names; }
    bool palette_walked() const;

private:
    const PackInput& input_;
    MemoryFiles files_;
    Reading io_;
    ArchivePair pair_;
    DataFile data_;
    std::unique_ptr<EntrySource> entries_;
    std::optional<Finding> refusal_;
};

// The base's own conversion of one record, made again beside the result's:
// the conversion of a record that no file stands for must come out of the
// result as it came out of the base. The structures it reads through are
// pack's copies, so it takes no more of the heap than the record itself.
class BaseRecords {
public:
    BaseRecords(const PackInput& input, const PackWork& work);
    // The record's output as the base gives it, or none with the reason.
    std::optional<Bytes> output(int32_t i, std::string& name, std::optional<Diagnostic>& why);

private:
    MemoryFiles files_;
    ArchiveTables archives_;
    DataFileTables data_;
    std::unique_ptr<EntrySource> entries_;
};

}  // namespace varnex
