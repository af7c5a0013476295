// Opening table files: any byte string, with and without the size and checksum tests.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/files/table_file.h"
#include "core/model/pager_model.h"

using namespace ql480;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    for (bool ignore : {false, true}) {
        ProgramState s{model::ql480Model()};
        s.settings.ignoreFileCheck = ignore;
        const PagerImage before = s.image;
        const Outcome o = openTableBytes(s, input, "fuzz.tbl");
        if (!o) {
            // A refusal changes nothing and always says why.
            if (o.message.empty() || !(s.image == before)) std::abort();
            continue;
        }
        if (s.image.size() != model::ql480Model().size || s.editor.band < 0 || s.editor.band > 3 || s.editor.channelStep < 0 ||
            s.editor.channelStep > 2 || s.editor.suppressEvents)
            std::abort();
        for (std::size_t i = 0; i < static_cast<std::size_t>(model::ql480Model().size); ++i)
            if (s.image.bytes()[i] != (i < size ? data[i] : 0)) std::abort();
        // What a save would write opens again with every test on.
        storeChecksum(s.image, model::ql480Model().fileChecksum(s.image));
        ProgramState t{model::ql480Model()};
        if (!openTableBytes(t, s.image.bytes(), "fuzz.tbl") || !(t.image == s.image)) std::abort();
    }
    return 0;
}
