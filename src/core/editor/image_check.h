#pragma once
// Whether an image can be shown by the editor: the checks behind "The data in this pager is
// wrong!(Error Code = n)". Each code names the refresh step that cannot show the image; the
// window, the command line and both links take the verdict from here, from the image alone.
#include <array>

#include "core/image/pager_image.h"
#include "core/model/pager_model.h"

namespace ql480 {

enum class ImageCheckCode : int {
    Accepted = 0,
    Controls = 1,        // a selector field with no item, a menu slot outside 7..13 and 0x20, a field outside the image
    Capcodes = 2,        // the capcode records
    BaseFrequency = 3,   // the base frequency times 100 does not fit a signed 32-bit number
    Prompts = 4,         // a prompt record runs past the end of the image
    SourcePrompts = 5,   // the source-prompt switches
    DisplayTypes = 6,    // the display type of each function bit
    MessageTypes = 7,    // the message type of each function bit
    Priorities = 8,      // the priority flags
    Password = 9,        // the pager password
    BatteryLevels = 10,  // the battery gauge levels
    AlertLengths = 11,   // alert lengths and memory
};
inline constexpr int kImageCheckCodeCount = 11;

struct ImageCheck {
    // failed[n]: the step with code n cannot show the image (index 0 unused).
    std::array<bool, kImageCheckCodeCount + 1> failed{};
    // The code the refresh leaves: the capcodes first; a failure of the controls (1) ends the
    // refresh there; otherwise the last failing read-back step counts. 0 = accepted.
    int code = 0;
};

// Runs every step's check on the image.
ImageCheck checkImage(const model::PagerModel& pager, const PagerImage& image);
// The check code of the image (0 when the editor can show it).
inline int validateImage(const model::PagerModel& pager, const PagerImage& image) { return checkImage(pager, image).code; }

// The base frequency at 0x64 in hertz fits a signed 32-bit number (loadBaseFrequency keeps it then).
bool baseFrequencyFits(const PagerImage& image);

}  // namespace ql480
