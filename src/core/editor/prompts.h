#pragma once
// The prompt editor: 66 text boxes, each bound to a 20-byte prompt record of the image
// (attribute and indent byte, length byte, up to 18 characters), the alignment buttons,
// "Load Default" and the source-prompt switches. Texts here are UTF-8; the image holds
// Windows-1252 codes.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/image/pager_image.h"
#include "core/outcome.h"
#include "core/program_state.h"

namespace ql480 {

constexpr int kPromptBoxCount = 66;
constexpr int kPowerUpBox = 0;
constexpr int kFirstSourceBox = 33;   // boxes 33..64 are the source prompts
constexpr int kLastSourceBox = 64;
constexpr int kFlashOnlyBox = 65;
constexpr int kPromptBoxWidth = 21;   // MaxLength of boxes 1..65
constexpr int kPromptMaxChars = 18;   // characters after the leading blanks

// What the window shows for one prompt box.
struct PromptBox {
    std::string tag;      // "&H100,1", "276,0", "&H540,0": record address and the power-up flag
    int address = 0;      // record address parsed from the tag
    std::string label;    // caption of promptLabels(i) ("Power up prompt" for box 0)
    std::string toolTip;  // tool-tip of the label (boxes 1..65)
};

// The 66 boxes in index order.
const std::array<PromptBox, kPromptBoxCount>& promptBoxes();

// Stores the text of box `index` into its record (storePrompt). More than 18
// characters after the leading blanks is refused with the program's message and nothing
// is stored. Leading blanks become the indent (at most 15; the excess is moved to the end);
// the attribute nibble is kept; an empty box stores one blank. For box 0 the power-up
// prompt mode (0x3B bits 1..0) becomes 0 for an empty box and 2 otherwise. A character
// without a Windows-1252 code, or a control character (below 0x20, DEL), is refused as well.
Outcome storePrompt(PagerImage& image, int index, std::string_view text);

// Stores a text as `promptText` showed it, byte for byte: its leading blanks (at most 15) as
// the indent, the rest (control characters and trailing blanks included, at most 18
// characters) as the record's characters and length. The attribute nibble and the bytes after
// the length stay. This is how a configuration shown as text is put back; the window's own
// store (storePrompt) trims and refuses control characters.
Outcome storePromptExactly(PagerImage& image, int index, std::string_view text);

// The text box `index` shows: indent blanks followed by the record's characters.
// nullopt when the record runs past the end of the image.
std::optional<std::string> promptText(const PagerImage& image, int index);

// promptTexts: fills all 66 texts in box order. When a record cannot be read the
// remaining boxes keep their text and the result is 4 (the refresh's check code), else 0.
int promptTexts(const PagerImage& image, std::array<std::string, kPromptBoxCount>& boxes);

// Alignment of a box text for a box `width` characters wide (Left trims; Centre and
// Right pad the trimmed text with (width - length) div 2 or width - length blanks).
enum class PromptAlign { Left, Centre, Right };
std::string alignPrompt(std::string_view text, PromptAlign align, int width);

// The box's current maximum length: 21 for boxes 1..65, the power-up width for box 0.
int promptBoxWidth(EditingView state, int index);

// alignPromptLeft / alignPromptCentre / alignPromptRight(index): index 1 (the buttons beside the
// power-up box) first makes box 0 current. Returns the box to align (CurrentPrompt).
int alignButtonTarget(Editing state, int buttonIndex);
// Whether the alignment puts the focus back into the box: Left and Right always,
// Centre only once start-up is done.
bool alignFocusesBox(EditingView state, PromptAlign align);

// Aligns the stored text of the current box and stores it, as the operator's click on an
// alignment button followed by leaving the box does.
Outcome alignAndStoreCurrentPrompt(Editing state, PromptAlign align);

// "Load Default" (loadDefaultPrompt) for the current prompt and the selected language:
// restores the 20 bytes of that record from the built-in tables; French and German
// also restore their history pair. Danish and Swedish restore from the English tables.
Outcome loadDefaultPrompt(Editing state, int index);

// Source prompts.
// sourceChoice items: "Disable", "Forward", "Backward".
const std::array<std::string, 3>& sourceItems();
// applySourceChoice: item 0 clears 0x3B bit 6; items 1 and 2 set it and put 0 or 1 in bit 5.
Outcome applySourceChoice(PagerImage& image, int listIndex);
// applySourceSwitch(index), index 33..64: byte 0x7C0 + index - 33 = 1 or 0.
Outcome applySourceSwitch(PagerImage& image, int index, bool checked);

// What sourcePromptView (after the refresh of the check boxes) leaves on the window.
struct SourcePromptView {
    int sourceIndex = 0;                    // the item of the source-prompt list
    bool switchesEnabled = false;           // whether the 32 source-prompt switches can be used
    std::array<bool, 32> checked{};         // source prompt 33 + k switched on
    std::array<bool, 32> boxEnabled{};      // source prompt 33 + k can be edited
};
SourcePromptView sourcePromptView(const PagerImage& image);

}  // namespace ql480
