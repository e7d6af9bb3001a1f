// host_files(): the host's input files, one set for each character set of
// the texts, made once.
#include "platform/input_files.h"

namespace varnex {
namespace {

class HostFiles final : public InputFiles {
public:
    explicit HostFiles(TextMode text) : text_(text) {}

    std::unique_ptr<ByteSource> open(std::string_view dos_path) const override {
        return open_input_file(dos_path, text_);
    }

    int64_t size_of(std::string_view dos_path) const override { return input_file_size(dos_path, text_); }

    std::unique_ptr<InputFiles> kept_open() const override { return kept_input_files(text_, FileKeeping::while_named); }
    std::unique_ptr<InputFiles> held_open() const override { return kept_input_files(text_, FileKeeping::held); }

private:
    TextMode text_;
};

}  // namespace

const InputFiles& host_files(TextMode text) {
    static const HostFiles bytes_mode(TextMode::bytes);
    static const HostFiles utf8_mode(TextMode::utf8);
    return text == TextMode::bytes ? bytes_mode : utf8_mode;
}

}  // namespace varnex
