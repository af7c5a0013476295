#pragma once
// A programmer board as the transfer workflow drives it: find it, read, write and compare
// ranges of the pager's memory. The serial board and the parallel-port board implement it;
// where the two wires differ (how a byte is read, where a comparison stops) the board
// decides, so that the workflow above is the same for both.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/image/pager_image.h"
#include "core/model/pager_model.h"
#include "core/outcome.h"

namespace ql480 {

class ProgrammerBoard {
public:
    virtual ~ProgrammerBoard() = default;

    // The port as the operator knows it.
    virtual std::string port() const = 0;
    // True when the board answers.
    virtual bool detect() = 0;
    // Bytes first..last of the pager (the vector is indexed by address); nullopt on failure,
    // with its texts left in takeFailures(). A range from address 0 moves the progress bar.
    virtual std::optional<std::vector<std::uint8_t>> readRange(int first, int last) = 0;
    // Writes image[first..last] as it is; false on failure (texts in takeFailures()). Shows
    // "Writing Now".
    virtual bool writeRange(const PagerImage& image, int first, int last) = 0;
    virtual void close() = 0;
    // Discards what the line still delivers for an earlier request (a killed run's late reply)
    // until it has been quiet for the longest reply time. False when the board cannot be opened.
    virtual bool drainStaleBytes() { return true; }

    // Takes the board for one operation of the workflow; false (texts in takeFailures()) when
    // it cannot be used. The parallel board claims its port and looks for the board here.
    virtual bool beginOperation() { return true; }
    // Ends the operation begun by beginOperation. `settled` when the last exchange already
    // left the board idle (a single-byte read), so nothing more is sent.
    virtual void endOperation(bool settled = false) { (void)settled; }

    // The identity text of the model's identity addresses as the board reads it; nullopt on failure.
    virtual std::optional<std::string> readIdentity(const model::PagerModel& pager);
    // One byte of the pager; nullopt on failure.
    virtual std::optional<std::uint8_t> readByte(int address);

    enum class Comparison { Same, Differs, Failed };
    // Compares image[first..last] with the pager. Failed: the read failed.
    virtual Comparison compareRange(const PagerImage& image, int first, int last);

    // A pager image just read, against the image the editor held before: the text refusing
    // it ("The data in this pager is wrong!"), or empty when the board has nothing against it.
    virtual std::string refusalOfReadImage(const PagerImage& read, const PagerImage& before) const {
        (void)read, (void)before;
        return {};
    }

    // What went wrong since the last call, oldest first, each with the text and icon the
    // operator is shown ("Write error!"). The board never shows them itself: its caller does.
    virtual std::vector<Outcome> takeFailures() { return std::exchange(failures_, {}); }

protected:
    void fail(std::string text, Icon icon) { failures_.push_back(Outcome::refused(std::move(text), icon)); }

private:
    std::vector<Outcome> failures_;
};

}  // namespace ql480
