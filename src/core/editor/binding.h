#pragma once
// Controls bound to fields of the image: what each field kind shows and stores, the store of a
// switch or selector bound to one field, and the refresh of what the window mirrors.
#include <string>
#include <vector>

#include "core/outcome.h"
#include "core/program_state.h"
#include "core/site_settings.h"
#include "core/editor/image_check.h"
#include "core/image/field_tag.h"
#include "core/image/pager_image.h"

namespace ql480 {

// Logo selector: item index <-> code of 0x3F. -1 for a code with no item (the selector keeps
// what it showed).
int logoIndexFromCode(int code);
int logoCodeFromIndex(int index);  // -1 for an index with no item

// What a bound control shows for the image:
//   chk: the field; chkN: 1 when the field is 0, else 0; chkSource: 1 when the field is exactly 1;
//   cbo / cboBaud: the field as list index; Lng: the logo item (-1 = keep the previous item).
int shownValue(const PagerImage& image, const FieldTag& field);
// Stores a control's value into its field:
//   chk, chkSource, cbo: the field = value; chkN: 0 when value is 1, else 1;
//   cboBaud: the field = value, then 0x61 bits 0-1, byte 0x62 and 0x63 bits 6-7 for the rate;
//   Lng: the logo code of item `value`.
// Throws ImageError for a value the field or the list cannot hold (nothing is written then).
void storeValue(PagerImage& image, const FieldTag& field, int value);

// A check box bound to `field` stores `value` (0 or 1).
Outcome storeSwitch(Editing s, const FieldTag& field, int value);
// A selector bound to `field` with `items` items (`label` names it in a refusal) stores item
// `listIndex`; the baud-rate selector also notes the rate it shows.
Outcome storeChoice(Editing s, const FieldTag& field, int items, const std::string& label, int listIndex);

// The baud-rate selector: its items ("512 bps", "1200 bps", "2400 bps") and its field.
const std::vector<std::string>& baudItems();
const FieldTag& baudField();
// Sets the baud selector as the program does: stores the rate when the shown item changes,
// or always when `alwaysClick` is set.
void setBaudIndex(Editing s, int listIndex, bool alwaysClick = false);

// Refreshes everything the window mirrors from the image (the capcode entries are read from
// the image directly): the baud selector (its click runs when the shown rate changes), the
// logo and language selectors, the contrast byte limited to 1..8 as the window's slider stores
// it, then the base frequency, the frequency entry and the PLL box.
// The image's check code (checkImage) goes into s.editor.imageCheckCode when it is not 0; a failure
// of the controls (code 1) stops the refresh before the read-back steps. Returns the checks.
ImageCheck refreshFromImage(Editing s);
// The refresh after a file was opened or a pager read (once the band selectors were set from
// the image): refreshFromImage with s.editor.refreshingFromImage set, so the channel-step selector of band 2 or 3
// follows the stored spacing too.
void refreshAfterLoad(Editing s);

}  // namespace ql480
