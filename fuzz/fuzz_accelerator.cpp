// The shortcut text from the settings file or the settings window.
#include "fuzz_input.h"
#include "shortcuts/accelerator.h"

using namespace voxlet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parsed = shortcuts::parse_accelerator(fuzz::as_text(data, size));
    if (parsed) {
        fuzz::require(!parsed->key.empty(), "a combination has a key");
        // The canonical spelling parses to the same combination.
        const auto again = shortcuts::parse_accelerator(parsed->to_string());
        fuzz::require(again.has_value() && *again == *parsed, "accelerator round trip");
    }
    return 0;
}
