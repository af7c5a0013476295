/*
 * Turns a CSV order list into checked capcode rows and hands out, pager by pager, the capcodes to
 * write. There are three kinds of source: fixed (no capcodes), increasing from start values, or a
 * list read row by row. parseOrderList checks each capcode with the same storeCapcode rule the
 * editor uses. It gathers every bad line before refusing, so a list is taken whole or not at all.
 * CapcodeSource::item gives the capcodes for a zero-based index, and pastLimit and endReason say
 * when and why it runs out. applyCapcodes then stores the chosen values into a pager image.
 */
#include "core/messages.h"
#include "core/production/capcode_source.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "core/editor/capcodes.h"
#include "core/fnv1a.h"

namespace ql480 {

namespace {

// The fields of one CSV line; a field in double quotes may hold commas and doubled quotes.
std::vector<std::string> csvFields(const std::string& line) {
    // Starts with one empty field, so even an empty line yields fields[0], which parseOrderList
    // reads unchecked. For example, 1,"a,""b""" gives the fields 1 and a,"b".
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Inside quotes a doubled quote is one literal quote and the second is skipped. A lone
            // quote ends the quoted part, and later text still joins the same field.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::string trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// rfind at position 0 tests only the prefix, so a header cell such as " Capcode 1" matches
// whatever follows the word.
bool startsWithCapcode(const std::string& field) {
    std::string lower;
    for (char c : trimmed(field)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.rfind("capcode", 0) == 0;
}

// The capcode an entry text stands for, by the editor's rule; the refusal text otherwise.
std::optional<std::int32_t> capcodeOf(const std::string& text, std::string& why) {
    // A capcode is a whole number: a decimal one is refused, never rounded.
    if (text.find_first_of(".,") != std::string::npos) {
        why = msg::kCapcodeWholeNumber;
        return std::nullopt;
    }
    // The text is stored into a scratch image and read back. An accepted value is therefore
    // exactly what the editor would write to a pager.
    PagerImage scratch(capcodeAddress(0) + 4);  // up to the end of the first capcode's record
    const Outcome o = storeCapcode(scratch, 0, text);
    if (!o.ok) {
        why = o.message;
        return std::nullopt;
    }
    return capcodeValue(scratch, 0);
}

}  // namespace

std::string capcodeDigits(std::int32_t capcode) {
    std::string digits = std::to_string(capcode);
    // Pads to at least seven digits, so 1234 becomes 0001234; longer numbers are left whole.
    if (digits.size() < 7) digits.insert(0, 7 - digits.size(), '0');
    return digits;
}

std::string capcodesText(const PagerCapcodes& c) {
    if (c.capcode1 && c.capcode2) return capcodeDigits(*c.capcode1) + "/" + capcodeDigits(*c.capcode2);
    if (c.capcode1) return capcodeDigits(*c.capcode1);
    if (c.capcode2) return msg::capcode2Only(capcodeDigits(*c.capcode2));
    return msg::kCapcodesAsTheTemplate;
}

Outcome parseOrderList(const std::string& text, const std::string& name, std::vector<OrderRow>& rows) {
    // Cleared first so that a refused list leaves the caller with no rows; rows is filled only on
    // success.
    rows.clear();
    std::vector<OrderRow> found;
    std::vector<std::string> bad;
    // std::map::emplace keeps the first line for a capcode, so repeats always cite the earliest
    // accepted line.
    std::map<std::int32_t, int> seen;  // capcode -> line that has it
    // A UTF-8 byte-order mark (spreadsheets write one) is not part of the first field.
    const bool bom = text.rfind("\xEF\xBB\xBF", 0) == 0;
    std::istringstream in(bom ? text.substr(3) : text);
    std::string line;
    // Counts every line, blank and header included, so messages cite the line as it stands in the
    // file.
    int number = 0;
    bool first = true;
    while (std::getline(in, line)) {
        ++number;
        // Drops the carriage return left by getline on CRLF files.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (trimmed(line).empty()) continue;
        std::vector<std::string> fields = csvFields(line);
        // Only the first non-blank line may be a header, since blank lines skip past the point
        // where first is cleared.
        const bool header = first && startsWithCapcode(fields[0]);
        first = false;
        if (header) continue;
        const std::string where = name + " line " + std::to_string(number) + ": ";
        // One to three fields are allowed: capcode1, an optional capcode2, and an optional label.
        if (fields.size() > 3) {
            bad.push_back(msg::listTooManyFields(where));
            continue;
        }
        OrderRow row;
        row.line = number;
        const std::string c1 = trimmed(fields[0]);
        const std::string c2 = fields.size() > 1 ? trimmed(fields[1]) : std::string();
        if (fields.size() > 2) row.capcodes.label = trimmed(fields[2]);
        std::string why;
        if (c1.empty()) {
            bad.push_back(msg::listCapcode1Missing(where));
            continue;
        }
        row.capcodes.capcode1 = capcodeOf(c1, why);
        if (!row.capcodes.capcode1) {
            bad.push_back(msg::listBadCapcode(where, 1, c1, why));
            continue;
        }
        if (!c2.empty()) {
            row.capcodes.capcode2 = capcodeOf(c2, why);
            if (!row.capcodes.capcode2) {
                bad.push_back(msg::listBadCapcode(where, 2, c2, why));
                continue;
            }
        }
        // Two pagers with one capcode receive each other's messages.
        bool duplicate = false;
        for (const auto& c : {row.capcodes.capcode1, row.capcodes.capcode2}) {
            if (!c) continue;
            const auto it = seen.find(*c);
            if (it != seen.end() && it->second != number) {
                bad.push_back(msg::listCapcodeTwice(where, capcodeDigits(*c), it->second));
                duplicate = true;
            }
        }
        if (duplicate) continue;
        for (const auto& c : {row.capcodes.capcode1, row.capcodes.capcode2})
            if (c) seen.emplace(*c, number);
        found.push_back(std::move(row));
    }
    if (!bad.empty()) {
        std::string message;
        // All problems are joined with newlines into one refusal.
        for (const std::string& b : bad) message += (message.empty() ? "" : "\n") + b;
        return Outcome::refused(message);
    }
    // A list with only a header or blank lines is refused rather than accepted empty.
    if (found.empty()) return Outcome::refused(msg::listHasNoRows(name));
    rows = std::move(found);
    return Outcome::done();
}

CapcodeSource CapcodeSource::fixed() { return CapcodeSource{}; }

CapcodeSource CapcodeSource::increase(bool capcode1, bool capcode2, std::int32_t start1, std::int32_t start2) {
    CapcodeSource s;
    s.kind_ = Kind::Increase;
    s.increase1_ = capcode1;
    s.increase2_ = capcode2;
    s.start1_ = start1;
    s.start2_ = start2;
    return s;
}

CapcodeSource CapcodeSource::list(std::vector<OrderRow> rows, std::string name, std::uint64_t fingerprint) {
    CapcodeSource s;
    s.kind_ = Kind::List;
    s.rows_ = std::move(rows);
    s.listName_ = std::move(name);
    s.fingerprint_ = fingerprint;
    return s;
}

bool CapcodeSource::pastLimit(std::int64_t index) const {
    if (kind_ != Kind::Increase) return false;
    // Done in 64 bits so start plus index cannot overflow. With start1 at kCapcodeMax - 2, index 2
    // is still in range and index 3 is past it. It is never past the limit for fixed or list
    // sources.
    return (increase1_ && start1_ + index > kCapcodeMax) || (increase2_ && start2_ + index > kCapcodeMax);
}

std::optional<PagerCapcodes> CapcodeSource::item(std::int64_t index) const {
    if (index < 0) return std::nullopt;
    switch (kind_) {
    case Kind::Fixed:
        // A fixed source never runs out and yields no capcodes, so applyCapcodes changes nothing.
        return PagerCapcodes{};
    case Kind::Increase: {
        if (pastLimit(index)) return std::nullopt;
        PagerCapcodes c;
        // The sum fits in 32 bits, because pastLimit has just ruled out values above kCapcodeMax.
        if (increase1_) c.capcode1 = static_cast<std::int32_t>(start1_ + index);
        if (increase2_) c.capcode2 = static_cast<std::int32_t>(start2_ + index);
        return c;
    }
    case Kind::List:
        if (index >= static_cast<std::int64_t>(rows_.size())) return std::nullopt;
        return rows_[static_cast<std::size_t>(index)].capcodes;
    }
    return std::nullopt;
}

// Unlike item, this clamps each increasing capcode to kCapcodeMax instead of ending. It answers
// for any non-negative index, but only for increase sources.
std::optional<PagerCapcodes> CapcodeSource::itemAtLimit(std::int64_t index) const {
    if (kind_ != Kind::Increase || index < 0) return std::nullopt;
    PagerCapcodes c;
    if (increase1_) c.capcode1 = static_cast<std::int32_t>(std::min<std::int64_t>(start1_ + index, kCapcodeMax));
    if (increase2_) c.capcode2 = static_cast<std::int32_t>(std::min<std::int64_t>(start2_ + index, kCapcodeMax));
    return c;
}

std::string CapcodeSource::endReason(std::int64_t index) const {
    if (kind_ == Kind::List) return msg::listUsedUp(listName_);
    // When both capcodes are past the limit, capcode1 is reported. An empty text means the source
    // has not ended.
    if (increase1_ && start1_ + index > kCapcodeMax) return msg::capcodeAtLimit(1);
    if (increase2_ && start2_ + index > kCapcodeMax) return msg::capcodeAtLimit(2);
    return {};
}

int CapcodeSource::listLine(std::int64_t index) const {
    if (kind_ != Kind::List || index < 0 || index >= static_cast<std::int64_t>(rows_.size())) return 0;
    return rows_[static_cast<std::size_t>(index)].line;
}

std::string CapcodeSource::describe() const {
    switch (kind_) {
    case Kind::Fixed:
        return "fixed";
    case Kind::Increase: {
        std::string d = "increase";
        if (increase1_) d += " capcode1=" + capcodeDigits(start1_);
        if (increase2_) d += " capcode2=" + capcodeDigits(start2_);
        return d;
    }
    case Kind::List: {
        std::ostringstream d;
        // Only the increase form can be read back by increaseFromDescription. Fixed and list texts
        // are for display, with the fingerprint in hex.
        d << "list rows=" << rows_.size() << " fingerprint=" << std::hex << fingerprint_;
        return d.str();
    }
    }
    return {};
}

std::optional<CapcodeSource> CapcodeSource::increaseFromDescription(const std::string& description) {
    std::istringstream in(description);
    std::string word;
    // Expects the word increase followed by space-separated key=value words, as describe writes
    // them.
    if (!(in >> word) || word != "increase") return std::nullopt;
    bool one = false, two = false;
    std::int32_t s1 = 0, s2 = 0;
    while (in >> word) {
        const auto eq = word.find('=');
        if (eq == std::string::npos) return std::nullopt;
        const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
        // At most seven plain digits, the width capcodeDigits pads to, so stoi cannot overflow or
        // meet a sign. If a key appears twice, the last value wins.
        if (value.empty() || value.size() > 7 || value.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const std::int32_t v = std::stoi(value);
        if (v > kCapcodeMax) return std::nullopt;
        if (key == "capcode1") one = true, s1 = v;
        else if (key == "capcode2") two = true, s2 = v;
        else return std::nullopt;
    }
    // A description with no capcode key is refused, since an increase must move at least one
    // capcode.
    if (!one && !two) return std::nullopt;
    return increase(one, two, s1, s2);
}

// Compares only which capcodes increase, not their start values.
bool CapcodeSource::increasesAlike(const CapcodeSource& other) const {
    return kind_ == Kind::Increase && other.kind_ == Kind::Increase && increase1_ == other.increase1_ &&
           increase2_ == other.increase2_;
}

// A 64-bit FNV-1a hash of the list text. describe prints it so a list source can be told apart
// without keeping its rows.
std::uint64_t textFingerprint(const std::string& text) { return fnv1a<std::uint64_t>(text); }

void applyCapcodes(PagerImage& image, const PagerCapcodes& c) {
    // Slot 0 takes capcode1 and slot 1 takes capcode2. An absent value leaves the image's own
    // capcode as it was.
    if (c.capcode1) storeCapcode(image, 0, std::to_string(*c.capcode1));
    if (c.capcode2) storeCapcode(image, 1, std::to_string(*c.capcode2));
}

}  // namespace ql480
