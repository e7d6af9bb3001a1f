// The host's file descriptors as the code that both hosts share reads
// files through them (whole_files.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace varnex {

enum class DescriptorKind { regular, directory, other };

// Opens the file at host_path for reading, without waiting for a writer (a
// FIFO opens at once); -1 with errno.
int open_to_read(const std::string& host_path);

// The kind and size of an open file; false with errno.
bool descriptor_status(int fd, DescriptorKind& kind, uint64_t& size);

// One read of at most size bytes: those read, 0 at the end, -1 with errno;
// retried when a signal interrupts it.
long read_descriptor(int fd, uint8_t* dst, size_t size);

void close_descriptor(int fd);

}  // namespace varnex
