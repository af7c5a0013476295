#pragma once
// Where the capcodes of a production run come from: increased from a start (capcode 1 and/or 2),
// a customer's order list (one row per pager), or fixed (every pager as the template).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/image/pager_image.h"
#include "core/outcome.h"

namespace ql480 {

// The capcodes one pager gets. A capcode left out keeps the template's value.
struct PagerCapcodes {
    std::optional<std::int32_t> capcode1;
    std::optional<std::int32_t> capcode2;
    std::string label;  // the order list's label of the row, empty otherwise
};

// One row of an order list, numbered by its line in the file (from 1).
struct OrderRow {
    int line = 0;
    PagerCapcodes capcodes;
};

// The rows of an order list CSV: capcode 1, optionally capcode 2, optionally a label; an optional
// header row (its first field starting with "capcode"); blank lines skipped. Every capcode is
// checked with the editor's capcode rule. On any bad row the outcome names each bad line with its
// reason and `rows` is left empty.
Outcome parseOrderList(const std::string& text, const std::string& name, std::vector<OrderRow>& rows);

class CapcodeSource {
public:
    enum class Kind { Fixed, Increase, List };

    // Every pager as the template.
    static CapcodeSource fixed();
    // Item i: capcode 1 = start1 + i (when increased), capcode 2 = start2 + i (when increased).
    static CapcodeSource increase(bool capcode1, bool capcode2, std::int32_t start1, std::int32_t start2);
    // Item i: row i of the list.
    static CapcodeSource list(std::vector<OrderRow> rows, std::string name, std::uint64_t fingerprint);

    Kind kind() const { return kind_; }
    // The capcodes of item `index` (from 0); nullopt past the end of a list.
    std::optional<PagerCapcodes> item(std::int64_t index) const;
    // For an increase: item `index` with each capcode stopped at 2097151 (what the table file
    // keeps once a capcode reached its limit). nullopt for the other sources.
    std::optional<PagerCapcodes> itemAtLimit(std::int64_t index) const;
    // Why item `index` does not exist: a capcode past its limit, or the list used up.
    std::string endReason(std::int64_t index) const;
    // True when item `index` does not exist because a capcode would pass 2097151.
    bool pastLimit(std::int64_t index) const;

    // One line that describes the source in a journal; two sources that describe themselves
    // alike hand out the same capcodes.
    std::string describe() const;
    // The increase source a description stands for; nullopt for any other text.
    static std::optional<CapcodeSource> increaseFromDescription(const std::string& description);
    // True for two increase sources that increase the same capcodes (from any start).
    bool increasesAlike(const CapcodeSource& other) const;
    // The order list's line number of item `index` (0 for the other sources).
    int listLine(std::int64_t index) const;

private:
    Kind kind_ = Kind::Fixed;
    bool increase1_ = false, increase2_ = false;
    std::int32_t start1_ = 0, start2_ = 0;
    std::vector<OrderRow> rows_;
    std::string listName_;
    std::uint64_t fingerprint_ = 0;
};

// 64-bit FNV-1a of a text: tells whether an order list is the one a journal was started with.
std::uint64_t textFingerprint(const std::string& text);

// Stores the capcodes into the image (records 1 and 2); the others and the flag bits are kept.
void applyCapcodes(PagerImage& image, const PagerCapcodes& capcodes);
// The capcodes a source gives one pager, as the operator reads them: "0001000", "0001000/0002000",
// "capcode 2 0002000".
std::string capcodesText(const PagerCapcodes& capcodes);
// A capcode in its 7-digit form.
std::string capcodeDigits(std::int32_t capcode);

}  // namespace ql480
