// host_files(): the host's input files, one set for each character set of
// the texts, made once.
#include "platform/input_files.h"

namespace varnex {
namespace {

class HostFiles final : public InputFiles {
public:
    explicit HostFiles(bool shift_jis) : shift_jis_(shift_jis) {}

    std::unique_ptr<ByteSource> open(std::string_view dos_path) const override {
        return open_input_file(dos_path, shift_jis_);
    }

    int64_t size_of(std::string_view dos_path) const override { return input_file_size(dos_path, shift_jis_); }

    std::unique_ptr<InputFiles> kept_open() const override { return kept_input_files(shift_jis_); }

private:
    bool shift_jis_;
};

}  // namespace

const InputFiles& host_files(bool shift_jis) {
    static const HostFiles dos_texts(true);
    static const HostFiles host_texts(false);
    return shift_jis ? dos_texts : host_texts;
}

}  // namespace varnex
