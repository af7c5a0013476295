/*
 * Maps every prompt text box to a record in the image and converts between the two. A record holds
 * an indent in the low nibble of its first byte, a length byte, then CP1252 text. The box table is
 * built once with a tag, address, label and tip per box. `storePrompt` trims user text and refuses
 * text that is too long or cannot be converted. `storePromptExactly` keeps the text as given.
 * `promptText` rebuilds the shown text from a record. Alignment rereads the shown text, realigns
 * it and stores it again through `storePrompt`. Default loading copies whole records from language
 * tables, and the source-prompt functions map a three-item list and per-box switches onto fields.
 */
#include "core/editor/prompts.h"
#include "core/messages.h"

#include <algorithm>

#include "core/image/address_map.h"
#include "core/model/fields.h"
#include "core/image/default_images.h"
#include "core/image/field_tag.h"
#include "core/editor/codepage.h"

namespace ql480 {

namespace {

constexpr const char* kTooLong = msg::kPromptTooLong;
constexpr const char* kSmallFontTip = msg::kSmallFontTip;
// The largest indent the low nibble of a record's first byte can hold.
constexpr int kMaxIndent = 15;

// Labels for boxes 1..30, which follow the power-up record one record apart.
const char* const kMenuLabels[30] = {
    "NO PAGES ------->", "ESCAPE --------->", "MESSAGE LOCK --->", "MESSAGE UNLOCK ->",
    "DELETE --------->", "DELETE ALL ----->", "MOVE TO MEMO --->", "SET SCROLL ----->",
    "SET TIME ------->", "SET ALARM ------>", "SET ALERT ------>", "PAGER OFF ------>",
    "TONE ONLY ------> ", "SLEEP ----------> ", "SILENT --------->", "PAGER OFF ? ---->",
    "DELETE? -------->", "DELETE ALL ? --->", "TIME SET ------->", "ALARM SET ------>",
    "SCROLL SET ----->", "AUTO SLEEP SET ->", "START END ------>", "MESSAGE AREA --->",
    "MAIL DROP AREA ->", "SILENT THEN BEEP>", "ZOOM IN -------->", "ZOOM OUT ------->",
    "CHIRP ON ------->", "CHIRP OFF------->",
};

// The tag is the address text, a comma and a flag. Only the power-up box uses flag 1.
std::string hexTag(int address, int flag) { return tagAddressText(address) + "," + std::to_string(flag); }

std::array<PromptBox, kPromptBoxCount> buildBoxes() {
    std::array<PromptBox, kPromptBoxCount> boxes{};
    boxes[0] = {hexTag(addr::kSystemPrompts, 1), 0, "Power up prompt", ""};
    for (int b = 1; b <= 30; ++b) {
        const int a = addr::kSystemPrompts + addr::kPromptRecordSize * b;
        // These tags write the address with `std::to_string` rather than `tagAddressText`.
        // `parseTagAddress` reads both forms back below.
        boxes[b] = {std::to_string(a) + ",0", 0, kMenuLabels[b - 1], kSmallFontTip};
    }
    boxes[31] = {hexTag(addr::kHistoryPrompt1, 0), 0, "SET HISTORY----->", kSmallFontTip};
    boxes[32] = {hexTag(addr::kHistoryPrompt2, 0), 0, "HISTORY SET----->", kSmallFontTip};
    for (int b = kFirstSourceBox; b <= kLastSourceBox; ++b) {
        const int k = b - kFirstSourceBox;
        const int a = addr::kSourcePrompts + addr::kPromptRecordSize * k;
        // Source box k belongs to capcode k / 4 + 1 and function bit k % 4. For example, k = 5
        // gives "Cap#2 Fun.Bit B".
        std::string label = "Cap#" + std::to_string(k / 4 + 1) + " Fun.Bit " + std::string(1, char('A' + k % 4));
        boxes[b] = {hexTag(a, 0), 0, label, kSmallFontTip};
    }
    boxes[65] = {hexTag(addr::kFlashOnlyPrompt, 0), 0, "FLASH ONLY------>", kSmallFontTip};
    // Each address is parsed back from its tag's first part. A tag that fails to parse makes
    // `value()` throw during the first `promptBoxes()` call.
    for (auto& box : boxes) box.address = parseTagAddress(splitTag(box.tag)[0]).value();
    return boxes;
}

bool validBox(int index) { return index >= 0 && index < kPromptBoxCount; }

// Strips spaces only. Tabs stay as part of the text.
std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}
std::string_view trimBlanks(std::string_view s) {
    s = trimLeft(s);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

void copyInto(PagerImage& image, int address, const Bytes& table, int offset, int count) {
    // `at()` throws if the table is shorter than offset + count, so nothing past the table is
    // read.
    for (int i = 0; i < count; ++i) image[address + i] = table.at(static_cast<std::size_t>(offset + i));
}

}  // namespace

const std::array<PromptBox, kPromptBoxCount>& promptBoxes() {
    static const auto boxes = buildBoxes();
    return boxes;
}

Outcome storePrompt(PagerImage& image, int index, std::string_view text) {
    if (!validBox(index)) return Outcome::refused(msg::noPromptBox(index));
    // Counts UTF-8 characters after the leading blanks, before any conversion.
    if (utf8Length(trimLeft(text)) > static_cast<std::size_t>(kPromptMaxChars))
        return Outcome::refused(kTooLong, Icon::None);
    if (auto plain = refuseControlCharacters(text); !plain) return plain;
    std::string s;
    if (auto converted = utf8ToCp1252(text, s); !converted) return converted;

    const int a = promptBoxes()[static_cast<std::size_t>(index)].address;
    const std::string_view sv = s;
    // c is the number of leading blanks in the converted bytes.
    int c = static_cast<int>(sv.size() - trimLeft(sv).size());
    int moved = 0;
    // The indent caps at 15, and the extra leading blanks are added after the text instead. For
    // example, 18 blanks and "ABC" give indent 15 with text "ABC   ".
    if (c > kMaxIndent - 1) {
        moved = c - kMaxIndent;
        c = kMaxIndent;
    }
    std::string t(trimBlanks(sv));
    t.append(static_cast<std::size_t>(moved), ' ');
    // Only a box wider than the window's 21 characters could get here; it would spill
    // into the next record.
    if (t.size() > static_cast<std::size_t>(kPromptMaxChars)) return Outcome::refused(kTooLong, Icon::None);
    // At least one byte of text is counted because an empty text is stored as one blank.
    if (a + 1 + static_cast<int>(std::max<std::size_t>(t.size(), 1)) > image.last())
        return Outcome::refused(msg::kPromptRecordOutside);

    // Only the low nibble takes the indent. The high nibble of the byte is kept.
    image[a] = static_cast<std::uint8_t>(c | (image[a] & 0xF0));
    if (t.empty()) {
        t = " ";
        // An empty power-up prompt also sets the greeting mode to 0, and a non-empty one sets it
        // to shown.
        if (index == kPowerUpBox) fields::powerUpPromptMode.set(image, 0);
    } else if (index == kPowerUpBox) {
        fields::powerUpPromptMode.set(image, fields::kPowerUpGreetingShown);
    }
    image[a + 1] = static_cast<std::uint8_t>(t.size());
    image.setText(a + 2, t);
    return Outcome::done();
}

Outcome storePromptExactly(PagerImage& image, int index, std::string_view text) {
    if (!validBox(index)) return Outcome::refused(msg::noPromptBox(index));
    std::string s;
    if (auto converted = utf8ToCp1252(text, s); !converted) return converted;
    const std::string_view sv = s;
    const std::size_t indent = sv.size() - trimLeft(sv).size();
    // More blanks than the indent holds are the record's own leading characters.
    // A text of blanks only is what an emptied box stores: the indent, then one blank.
    const bool blanksOnly = !sv.empty() && indent == sv.size();
    // For blank-only text, one blank stays as the record's character. For example, "    " stores
    // indent 3 and a single blank, which `promptText` reads back as the same four blanks. An empty
    // text stores length 0.
    const std::size_t kept = std::min<std::size_t>(blanksOnly ? indent - 1 : indent, kMaxIndent);
    const std::string chars(sv.substr(kept));
    if (chars.size() > static_cast<std::size_t>(kPromptMaxChars)) return Outcome::refused(kTooLong, Icon::None);
    const int a = promptBoxes()[static_cast<std::size_t>(index)].address;
    if (a + 1 + static_cast<int>(chars.size()) > image.last())
        return Outcome::refused(msg::kPromptRecordOutside);
    image[a] = static_cast<std::uint8_t>(static_cast<int>(kept) | (image[a] & 0xF0));
    image[a + 1] = static_cast<std::uint8_t>(chars.size());
    image.setText(a + 2, chars);
    return Outcome::done();
}

std::optional<std::string> promptText(const PagerImage& image, int index) {
    if (!validBox(index)) return std::nullopt;
    const int a = promptBoxes()[static_cast<std::size_t>(index)].address;
    try {
        // Rebuilds the shown text from the record. For example, indent 2, length 3 and "ABC" give
        // "  ABC". Any exception from reading or converting answers nullopt.
        const int indent = image[a] & 0x0F;
        const int length = image[a + 1];
        return std::string(static_cast<std::size_t>(indent), ' ') + cp1252ToUtf8(image.text(a + 2, length));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

int promptTexts(const PagerImage& image, std::array<std::string, kPromptBoxCount>& boxes) {
    for (int i = 0; i < kPromptBoxCount; ++i) {
        auto t = promptText(image, i);
        // Stops at the first box that cannot be read and returns 4. The boxes before it are
        // already filled.
        if (!t) return 4;
        boxes[static_cast<std::size_t>(i)] = std::move(*t);
    }
    return 0;
}

std::string alignPrompt(std::string_view text, PromptAlign align, int width) {
    const std::string_view s = trimBlanks(text);
    if (align == PromptAlign::Left) return std::string(s);
    const int len = static_cast<int>(utf8Length(s));
    // A text wider than the box gets no blanks (a negative count would be an error).
    int pad = std::max(0, width - len);
    // Centring halves the free width and rounds down. For width 21 and "HELLO", right alignment
    // pads 16 blanks and centring pads 8.
    if (align == PromptAlign::Centre) pad /= 2;
    return std::string(static_cast<std::size_t>(pad), ' ') + std::string(s);
}

int promptBoxWidth(EditingView state, int index) {
    // The power-up box uses its own width from the editor state. Every other box uses
    // `kPromptBoxWidth`.
    return index == kPowerUpBox ? state.editor.powerUpMaxLength : kPromptBoxWidth;
}

int alignButtonTarget(Editing state, int buttonIndex) {
    // Button 1 also makes the power-up box the current prompt. Other buttons act on whichever box
    // is current.
    if (buttonIndex == 1) state.editor.currentPrompt = kPowerUpBox;
    return state.editor.currentPrompt;
}

bool alignFocusesBox(EditingView state, PromptAlign align) {
    // Centring moves focus only once startup is done. Left and right alignment always move it.
    return align != PromptAlign::Centre || state.editor.startupDone;
}

Outcome alignAndStoreCurrentPrompt(Editing state, PromptAlign align) {
    const int box = state.editor.currentPrompt;
    auto shown = promptText(state.image, box);
    if (!shown) return Outcome::refused(msg::kPromptRecordOutside);
    // Stores through `storePrompt`, so a pad above 14 blanks is split between the indent and
    // trailing blanks.
    return storePrompt(state.image, box, alignPrompt(*shown, align, promptBoxWidth(state, box)));
}

// The index argument is ignored. The record copied is always the current prompt's.
Outcome loadDefaultPrompt(Editing state, int /*index*/) {
    if (!validBox(state.editor.currentPrompt)) return Outcome::refused(msg::kNoPromptSelected);
    const int a = promptBoxes()[static_cast<std::size_t>(state.editor.currentPrompt)].address;
    const int l = state.editor.languageIndex;
    // A language index outside 0..5 writes nothing but still reports success.
    if (l < 0 || l > 5) return Outcome::done();
    // Danish and Swedish have no tables of their own; the English ones serve them.
    const auto language = static_cast<PromptLanguage>(l);
    PagerImage& image = state.image;
    constexpr int n = addr::kPromptRecordSize;
    if (a == addr::kFlashOnlyPrompt) {
        copyInto(image, a, flashOnlyRecord(language), 0, n);
    } else if (a < 875) {
        copyInto(image, a, systemPromptSet(language), a - addr::kSystemPrompts, n);
    } else if (a < 1024) {
        copyInto(image, a, defaultSecondBlock(), a - addr::kSecondBlock, n);
    } else {
        copyInto(image, a, defaultSourcePromptBlock(), a - addr::kSourcePrompts, n);
    }
    // French and German also replace both history records, which lie two records long from
    // `kHistoryPrompt1`.
    if (language == PromptLanguage::French || language == PromptLanguage::German)
        copyInto(image, addr::kHistoryPrompt1, historyPair(language), 0, 2 * n);
    return Outcome::done();
}

const std::array<std::string, 3>& sourceItems() {
    static const std::array<std::string, 3> items = {"Disable", "Forward", "Backward"};
    return items;
}

Outcome applySourceChoice(PagerImage& image, int listIndex) {
    if (listIndex < 0 || listIndex > 2) return Outcome::refused(msg::kNoSourcePromptItem);
    if (listIndex == 0) {
        // "Disable" clears only the in-use bit. The forward/backward bit keeps its last value.
        fields::sourcePromptsInUse.set(image, false);
    } else {
        fields::sourcePromptsInUse.set(image, true);
        fields::sourcePromptsBackward.set(image, listIndex == 2);
    }
    return Outcome::done();
}

Outcome applySourceSwitch(PagerImage& image, int index, bool checked) {
    if (index < kFirstSourceBox || index > kLastSourceBox)
        return Outcome::refused(msg::noSourcePromptSwitch(index));
    // The switch for box `kFirstSourceBox + k` is stored as 1 or 0 in source field k.
    fields::sourceUsed.at(index - kFirstSourceBox).set(image, checked ? 1 : 0);
    return Outcome::done();
}

SourcePromptView sourcePromptView(const PagerImage& image) {
    SourcePromptView v;
    const bool inUse = fields::sourcePromptsInUse.get(image);
    // The check states always come from the switches. The enable flags and the list item are
    // filled only while source prompts are in use and otherwise keep the view's defaults.
    for (int k = 0; k < 32; ++k) v.checked[static_cast<std::size_t>(k)] = fields::sourceUsed.at(k).get(image) == 1;
    if (inUse) {
        v.switchesEnabled = true;
        v.boxEnabled = v.checked;
        v.sourceIndex = fields::sourcePromptsBackward.get(image) ? 2 : 1;
    }
    return v;
}

}  // namespace ql480
