/*
 * Reads the text journal of older production runs back into a per-item map so it can be imported.
 * read checks the first line and feeds each completed line, in order, to apply. apply replays each
 * event as a state change of its item and refuses an event that does not follow from that item's
 * earlier state. The escape pair keeps free text such as ports, labels and failure messages inside
 * one field of a line.
 */
#include "core/production/run_journal.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "core/editor/capcodes.h"
#include "core/messages.h"

namespace ql480 {

namespace {

constexpr char kFirstLine[] = "ql480 production journal 1";

// Digits only, at most 18 of them, so the value stays below the int64 limit without an overflow
// check; "", "-1" or "1e3" all give nullopt.
std::optional<std::int64_t> number(const std::string& text) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// A well-formed number above kCapcodeMax is refused just like a malformed one.
std::optional<std::int32_t> capcode(const std::string& text) {
    const auto n = number(text);
    if (!n || *n > kCapcodeMax) return std::nullopt;
    return static_cast<std::int32_t>(*n);
}

}  // namespace

// Each escaped character becomes '%' and two upper-case hex digits, e.g. "50%" gives "50%25" and,
// with blanks, "a b" gives "a%20b"; escaping '%' itself keeps journalUnescape from taking a
// literal percent for an escape.
std::string journalEscape(const std::string& text, bool blanks) {
    std::string out;
    for (char c : text) {
        if (c == '%' || c == '\r' || c == '\n' || (blanks && (c == ' ' || c == '\t'))) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

// Only a '%' followed by two hex digits is decoded, and both digits are then skipped; any other
// '%' is copied as it stands.
std::string journalUnescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const std::string hex = text.substr(i + 1, 2);
            char* end = nullptr;
            const long v = std::strtol(hex.c_str(), &end, 16);
            if (end && *end == '\0') {
                out += static_cast<char>(v);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

Outcome RunJournal::read(const std::string& text, const std::string& name) {
    // Clearing first lets one object read several journals without mixing their items.
    items_.clear();
    source_.clear();
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    bool empty = true;
    while (std::getline(in, line)) {
        ++lineNumber;
        // getline sets eof only when the line ended without a newline, so an unfinished last line
        // is dropped instead of applied.
        if (in.eof()) break;  // a last line without its line end was never completed
        if (empty) {
            empty = false;
            if (line != kFirstLine) return Outcome::refused(msg::notAJournal(name));
            continue;
        }
        const Outcome o = apply(line);
        if (!o.ok) return Outcome::refused(msg::journalLine(name, lineNumber, o.message));
    }
    // Text with no complete line at all is refused as not a journal.
    if (empty) return Outcome::refused(msg::notAJournal(name));
    return Outcome::done();
}

Outcome RunJournal::apply(const std::string& line) {
    // Blank lines and '#' comment lines change nothing.
    if (line.empty() || line[0] == '#') return Outcome::done();
    std::istringstream fields(line);
    std::string event, itemText;
    fields >> event;
    if (event == "source") {
        if (!source_.empty()) return Outcome::refused(msg::kJournalSecondSource);
        // Skips "source " (six letters and a blank); the description is kept as written.
        source_ = line.size() > 7 ? line.substr(7) : std::string();
        return Outcome::done();
    }
    fields >> itemText;
    const auto item = number(itemText);
    if (!item) return Outcome::refused(msg::journalNotUnderstood(line));
    const auto it = items_.find(*item);
    // True only when the item already exists and is in the given state.
    auto expect = [&](PagerOutcome state) { return it != items_.end() && it->second.outcome == state; };
    if (event == "alloc") {
        // An item may be handed out again only while it is Allocated, Failed or Released; the new
        // alloc then replaces the whole entry, resetting its outcome and logged mark.
        if (it != items_.end() && (it->second.outcome == PagerOutcome::Verified || it->second.outcome == PagerOutcome::Writing))
            return Outcome::refused(msg::journalItemHandedOutAgain(itemText));
        JournalItem j;
        j.item = *item;
        std::string token;
        while (fields >> token) {
            const auto eq = token.find('=');
            if (eq == std::string::npos) return Outcome::refused(msg::journalNotUnderstood(line));
            const std::string key = token.substr(0, eq), value = token.substr(eq + 1);
            if (key == "board") {
                const auto b = number(value);
                // Boards count from 1, as in JournalItem.
                if (!b || *b < 1 || *b > 1000) return Outcome::refused(msg::journalNotUnderstood(line));
                j.board = static_cast<int>(*b);
            } else if (key == "port") {
                j.port = journalUnescape(value);
            } else if (key == "capcode1" || key == "capcode2") {
                const auto c = capcode(value);
                if (!c) return Outcome::refused(msg::journalNotUnderstood(line));
                (key == "capcode1" ? j.capcodes.capcode1 : j.capcodes.capcode2) = *c;
            } else if (key == "label") {
                // The label is the rest of the line.
                const auto at = line.find(" label=");
                // Everything after " label=" is taken, so later tokens on the line are never read
                // as fields.
                j.capcodes.label = journalUnescape(line.substr(at + 7));
                break;
            } else {
                return Outcome::refused(msg::journalNotUnderstood(line));
            }
        }
        items_[*item] = j;
        return Outcome::done();
    }
    if (event == "writing") {
        if (!expect(PagerOutcome::Allocated)) return Outcome::refused(msg::journalItemNotHandedOut("writing", itemText));
        items_[*item].outcome = PagerOutcome::Writing;
        return Outcome::done();
    }
    if (event == "verified" || event == "failed") {
        if (!expect(PagerOutcome::Writing)) return Outcome::refused(msg::journalItemNotBeingWritten(event, itemText));
        JournalItem& j = items_[*item];
        j.outcome = event == "verified" ? PagerOutcome::Verified : PagerOutcome::Failed;
        // A newly known outcome needs its own log line, so logged is cleared even if the item was
        // logged before.
        j.logged = false;
        if (event == "failed") {
            std::string rest;
            std::getline(fields, rest);
            // Drops the single blank that separates the item number from the message.
            if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
            j.failure = journalUnescape(rest);
        }
        return Outcome::done();
    }
    if (event == "logged") {
        // Logged is accepted for an item in any state.
        if (it == items_.end()) return Outcome::refused(msg::journalItemNotHandedOut("logged", itemText));
        items_[*item].logged = true;
        return Outcome::done();
    }
    if (event == "released") {
        // Only a Writing item, whose outcome is unknown, can be put back.
        if (!expect(PagerOutcome::Writing)) return Outcome::refused(msg::journalItemOutcomeKnown(itemText));
        items_[*item].outcome = PagerOutcome::Released;
        return Outcome::done();
    }
    return Outcome::refused(msg::journalNotUnderstood(line));
}

}  // namespace ql480
