/*
 * Gives tests a private temporary folder, a valid default table file, and whole-file reads and
 * writes in binary mode.
 */
#include "support/test_support.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "core/image/default_images.h"
#include "core/image/pager_image.h"
#include "core/model/pager_model.h"

namespace ql480::test {

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    // create_directory returns false for a name that is already taken, so another random name is
    // tried, up to 100 times.
    for (int i = 0; i < 100; ++i) {
        auto p = base / ("ql480-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::uint8_t> validTableFile() {
    PagerImage img = buildDefaultImage();
    // The model's checksum of the default image is stored into the image, so the bytes carry the
    // checksum the model computes for them.
    storeChecksum(img, model::ql480Model().fileChecksum(img));
    return img.bytes();
}

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened reads as empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFileBytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string readFileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFileText(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace ql480::test
