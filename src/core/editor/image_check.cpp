#include "core/editor/image_check.h"

#include <functional>

#include "core/editor/binding.h"
#include "core/editor/capcodes.h"
#include "core/image/address_map.h"
#include "core/model/fields.h"
#include "core/editor/options.h"
#include "core/editor/prompts.h"
#include "core/editor/settings.h"

namespace ql480 {

namespace {

// A step fails when it says so or when it reads outside the image.
bool fails(const std::function<bool()>& step) {
    try {
        return !step();
    } catch (const ImageError&) {
        return true;
    } catch (const std::out_of_range&) {
        return true;
    }
}

// What the refresh shows before its read-back steps: every bound field (a selector needs an
// item for its value), logo and language, sequential lockout and out-of-service control,
// the contrast and the pager menu.
bool controlsFit(const model::PagerModel& pager, const PagerImage& image) {
    // Both bindings of the RD key box are read, whichever the site uses.
    for (const Setting& row : settingsTable(pager)) {
        if (row.control == ControlKind::None) continue;
        const int v = shownValue(image, row.field);
        if ((row.field.kind == FieldKind::Cbo || row.field.kind == FieldKind::CboBaud) &&
            (v < 0 || v >= static_cast<int>(row.choices.size())))
            return false;
    }
    fields::logo.item(image);
    fields::promptLanguage.item(image);
    lockoutItem(image);
    outOfServiceItem(image);
    fields::contrast.get(image);
    return disabledMenuItems(image).has_value();
}

}  // namespace

bool baseFrequencyFits(const PagerImage& image) {
    return fields::baseFrequency.get(image) <= 21474836u;  // x 100 within a signed 32-bit number
}

ImageCheck checkImage(const model::PagerModel& pager, const PagerImage& image) {
    ImageCheck r;
    auto& f = r.failed;
    f[2] = fails([&] { return capcodeTexts(image), true; });
    f[1] = fails([&] { return controlsFit(pager, image); });
    f[3] = fails([&] { return baseFrequencyFits(image); });
    f[4] = fails([&] {
        std::array<std::string, kPromptBoxCount> boxes;
        return promptTexts(image, boxes) == 0;
    });
    f[5] = fails([&] { return sourcePromptView(image), true; });
    auto everyCapcode = [&](std::string (*summary)(const PagerImage&, int)) {
        return fails([&] {
            for (int i = 0; i < kCapcodeCount; ++i) summary(image, i);
            return true;
        });
    };
    f[6] = everyCapcode(displaySummary);
    f[7] = everyCapcode(typeSummary);
    f[8] = everyCapcode(prioritySummary);
    f[9] = fails([&] { return passwordText(image), true; });
    f[10] = fails([&] {
        for (int k = 0; k < 3; ++k) batteryLevelItem(image, k);
        return true;
    });
    f[11] = fails([&] { return alertStatus(image), true; });

    if (f[2]) r.code = 2;
    if (f[1]) {
        r.code = 1;
        return r;
    }
    for (int n = 3; n <= kImageCheckCodeCount; ++n)
        if (f[static_cast<std::size_t>(n)]) r.code = n;
    return r;
}

}  // namespace ql480
