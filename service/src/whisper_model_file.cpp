/*
 * Proves that a model file is complete by walking it from the first byte to the last, reading the
 * counts and seeking over the bulk data. The parts must be taken in file order, since the position
 * of each follows from the sizes read before it. After the magic number, a value out of bounds
 * means the file is no model, while bytes that run out mean it was cut short. The header gives the
 * returned shape and fixes how many tensors must follow.
 */
#include "whisper_model_file.h"

#include <cstring>
#include <fstream>
#include <ggml.h>

namespace voxlet::service {

namespace {

constexpr std::uint32_t ggml_file_magic = 0x67676d6c;
// Generous bounds that no real model reaches; past them the header is nonsense.
constexpr std::int32_t max_vocabulary = 1 << 20;
constexpr std::int32_t max_token_bytes = 1 << 10;
constexpr std::int32_t max_filter_values = 1 << 20;
constexpr std::int32_t max_name_bytes = 256;

// Tracks the position in a file against its known size. set_size must come before skip or at_end,
// because with the initial size of 0 no forward skip succeeds.
class Reader {
public:
    explicit Reader(std::ifstream& file) : m_file(file) {}

    // Copies raw bytes in the machine's own byte order, so T must be a plain number; a partial
    // read at the end of the file counts as failure.
    template <class T> bool read(T& value) {
        m_file.read(reinterpret_cast<char*>(&value), sizeof value);
        return static_cast<std::size_t>(m_file.gcount()) == sizeof value;
    }
    // Seeking past the end of a file does not fail by itself, so the new position is compared with
    // the size; landing exactly on the end is allowed.
    bool skip(std::uint64_t bytes) {
        auto here = m_file.tellg();
        m_file.seekg(static_cast<std::streamoff>(bytes), std::ios::cur);
        return m_file && static_cast<std::uint64_t>(m_file.tellg() - here) == bytes &&
               static_cast<std::uint64_t>(m_file.tellg()) <= m_size;
    }
    // The stream's own end flag is set only after a read has run past the end, so the position is
    // compared instead.
    bool at_end() { return static_cast<std::uint64_t>(m_file.tellg()) == m_size; }
    void set_size(std::uint64_t size) { m_size = size; }

private:
    std::ifstream& m_file;
    std::uint64_t m_size = 0;
};

} // namespace

Result<WhisperModelShape> check_whisper_model_file(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return Sentence{"There is no whisper model at " + path.string() + "."};
    }
    const std::uint64_t size = std::filesystem::file_size(path, error);
    std::ifstream file(path, std::ios::binary);
    if (error || !file) {
        return Sentence{"The whisper model " + path.string() + " could not be read."};
    }
    Reader reader(file);
    reader.set_size(size);
    const Sentence not_a_model{path.string() + " is not a whisper model file."};
    const Sentence cut_short{"The whisper model " + path.string() +
                             " is incomplete; fetch it again."};

    std::uint32_t magic = 0;
    if (!reader.read(magic) || magic != ggml_file_magic) {
        return not_a_model;
    }
    // n_vocab, n_audio_ctx, n_audio_state, n_audio_head, n_audio_layer, n_text_ctx,
    // n_text_state, n_text_head, n_text_layer, n_mels, ftype
    std::int32_t header[11] = {};
    for (auto& value : header) {
        if (!reader.read(value)) {
            return cut_short;
        }
    }
    WhisperModelShape shape{header[0], header[4], header[8], header[2]};
    for (int i = 0; i < 10; ++i) {
        if (header[i] <= 0 || header[i] > max_vocabulary) {
            return not_a_model;
        }
    }
    std::int32_t filters[2] = {};
    if (!reader.read(filters[0]) || !reader.read(filters[1])) {
        return cut_short;
    }
    // Widening to 64 bits before multiplying keeps two large counts from overflowing; 80 by 201
    // gives 16,080 values, well within the bound.
    if (filters[0] <= 0 || filters[1] <= 0 ||
        std::int64_t{filters[0]} * filters[1] > max_filter_values) {
        return not_a_model;
    }
    if (!reader.skip(std::uint64_t(filters[0]) * std::uint64_t(filters[1]) * sizeof(float))) {
        return cut_short;
    }
    std::int32_t tokens = 0;
    if (!reader.read(tokens)) {
        return cut_short;
    }
    if (tokens < 0 || tokens > shape.vocabulary) {
        return not_a_model;
    }
    for (std::int32_t i = 0; i < tokens; ++i) {
        std::uint32_t length = 0;
        if (!reader.read(length)) {
            return cut_short;
        }
        if (length > max_token_bytes) {
            return not_a_model;
        }
        if (!reader.skip(length)) {
            return cut_short;
        }
    }

    // Every tensor the loader creates: seven of the encoder and four of the decoder outside
    // the layers, fifteen in each encoder layer, twenty-four in each decoder layer.
    const std::int64_t expected_tensors =
        11 + 15 * std::int64_t{shape.audio_layers} + 24 * std::int64_t{shape.text_layers};
    // With 6 encoder and 6 decoder layers, 11 + 90 + 144 makes 245 tensors.
    std::int64_t tensors = 0;
    while (!reader.at_end()) {
        std::int32_t dimensions = 0;
        std::int32_t name_length = 0;
        std::int32_t type = 0;
        if (!reader.read(dimensions) || !reader.read(name_length) || !reader.read(type)) {
            return cut_short;
        }
        // The dimension limit keeps the writes to elements in range, and the type is checked
        // against ggml's count before it is used to look up a size.
        if (dimensions < 1 || dimensions > 4 || name_length < 1 || name_length > max_name_bytes ||
            type < 0 || type >= GGML_TYPE_COUNT || ggml_type_size(ggml_type(type)) == 0) {
            return not_a_model;
        }
        std::int64_t elements[4] = {1, 1, 1, 1};
        for (int d = 0; d < dimensions; ++d) {
            std::int32_t extent = 0;
            if (!reader.read(extent)) {
                return cut_short;
            }
            if (extent <= 0) {
                return not_a_model;
            }
            elements[d] = extent;
        }
        const std::int64_t block = ggml_blck_size(ggml_type(type));
        // Quantised rows are stored in whole blocks: with a block of 32, a row of 512 values
        // passes and one of 500 is refused.
        if (block <= 0 || elements[0] % block != 0) {
            return not_a_model;
        }
        const std::uint64_t bytes = ggml_row_size(ggml_type(type), elements[0]) *
                                    std::uint64_t(elements[1] * elements[2] * elements[3]);
        if (!reader.skip(std::uint64_t(name_length)) || !reader.skip(bytes)) {
            return cut_short;
        }
        if (++tensors > expected_tensors) {
            return not_a_model;
        }
    }
    // A cut that falls exactly between two records leaves no partial read behind, so only the
    // count shows it.
    if (tensors != expected_tensors) {
        return cut_short;
    }
    return shape;
}

} // namespace voxlet::service
