// The checks that decide whether a read image can be shown: each refresh step's own check,
// and the code the refresh reports from them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/editor/binding.h"
#include "core/editor/image_check.h"
#include "core/image/address_map.h"
#include "core/image/default_images.h"
#include "core/model/pager_model.h"

namespace ql480 {
namespace {

struct CheckCase {
    const char* name;
    std::function<PagerImage()> image;
    std::vector<int> failing;  // steps whose check fails
    int code;                  // what the refresh reports
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

PagerImage defaultWith(const std::function<void(PagerImage&)>& change) {
    PagerImage im = buildDefaultImage();
    change(im);
    return im;
}

// The default image cut to `size` bytes: every step reading past it fails.
PagerImage cut(int size) {
    PagerImage im = buildDefaultImage();
    im.bytes().resize(static_cast<std::size_t>(size));
    return im;
}

const int kLastSourcePrompt = addr::kSourcePrompts + 31 * addr::kPromptRecordSize;

class ImageChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ImageChecks, EachStepAndTheReportedCode) {
    const CheckCase& c = GetParam();
    const ImageCheck check = checkImage(model::ql480Model(), c.image());
    std::vector<int> failing;
    for (int n = 1; n <= kImageCheckCodeCount; ++n)
        if (check.failed[static_cast<std::size_t>(n)]) failing.push_back(n);
    EXPECT_EQ(failing, c.failing);
    EXPECT_EQ(check.code, c.code);
    EXPECT_EQ(validateImage(model::ql480Model(), c.image()), c.code);
}

// Every step but the first ones reads fields far below the end of a whole image, so a
// step of its own fails only in an image cut short; the controls (code 1) then fail too
// and end the refresh.
INSTANTIATE_TEST_SUITE_P(
    Images, ImageChecks,
    ::testing::Values(
        CheckCase{"DefaultImage", [] { return buildDefaultImage(); }, {}, 0},
        CheckCase{"OldFormatImage", [] { return cut(model::ql480Model().oldSize); }, {}, 0},
        CheckCase{"BaudFieldWithNoItem", [] { return defaultWith([](PagerImage& im) { im.setField(0x61, 3, 3, 2); }); },
                  {1}, 1},
        CheckCase{"MenuSlotOutside7To13", [] { return defaultWith([](PagerImage& im) { im[0x7B] = 0x0E; }); }, {1}, 1},
        CheckCase{"BaseFrequencyTooHigh",
                  [] { return defaultWith([](PagerImage& im) { im.setBE(addr::kBaseFrequency, 4, 21474837); }); }, {3}, 3},
        CheckCase{"BaseFrequencyHighestShown",
                  [] { return defaultWith([](PagerImage& im) { im.setBE(addr::kBaseFrequency, 4, 21474836); }); }, {}, 0},
        CheckCase{"PromptRecordPastTheEnd",
                  [] { return defaultWith([](PagerImage& im) { im[kLastSourcePrompt + 1] = 100; }); }, {4}, 4},
        CheckCase{"LastReadBackStepCounts",
                  [] {
                      return defaultWith([](PagerImage& im) {
                          im[kLastSourcePrompt + 1] = 100;
                          im.setBE(addr::kBaseFrequency, 4, 0xFFFFFFFF);
                      });
                  },
                  {3, 4}, 4},
        CheckCase{"ControlsEndTheRefresh",
                  [] {
                      return defaultWith([](PagerImage& im) {
                          im[0x7B] = 0x0E;
                          im.setBE(addr::kBaseFrequency, 4, 0xFFFFFFFF);
                      });
                  },
                  {1, 3}, 1},
        CheckCase{"CutBeforeTheSourceSwitches", [] { return cut(addr::kSourceUsed + 31); }, {1, 5}, 1},
        CheckCase{"CutBeforeTheLastSourcePrompt", [] { return cut(kLastSourcePrompt); }, {1, 4, 5}, 1},
        CheckCase{"CutInsideThePassword", [] { return cut(addr::kPassword + 3); }, {1, 4, 5, 9}, 1},
        CheckCase{"CutInsideTheDisplayTypes", [] { return cut(addr::kDisplayType + 31); }, {1, 4, 5, 6, 9}, 1},
        CheckCase{"CutInsideTheMessageTypes", [] { return cut(addr::kMessageType + 31); }, {1, 4, 5, 6, 7, 9}, 1},
        CheckCase{"CutBeforeTheAlertLengths", [] { return cut(addr::kPersonalAlertLength); },
                  {1, 4, 5, 6, 7, 9, 11}, 1},
        CheckCase{"CutInsideTheBatteryLevels", [] { return cut(addr::kBatteryHigh); }, {1, 4, 5, 6, 7, 9, 10, 11}, 1},
        CheckCase{"CutInsideTheCapcodes", [] { return cut(addr::kCapcodes + 31); }, {1, 2, 3, 4, 5, 6, 7, 9, 10, 11}, 1},
        CheckCase{"CutInsideThePriorityFlags", [] { return cut(addr::kPriorityFlags + 3); },
                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 1}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST(ImageCheck, RefreshRecordsTheCodeOfTheImage) {
    // The core refresh records what the checks say, and keeps an earlier code when the
    // image is fine (the read path clears it before its refresh).
    ProgramState s{model::ql480Model()};
    s.image = defaultWith([](PagerImage& im) { im[kLastSourcePrompt + 1] = 100; });
    refreshFromImage(s);
    EXPECT_EQ(s.editor.imageCheckCode, 4);
    s.image = buildDefaultImage();
    refreshFromImage(s);
    EXPECT_EQ(s.editor.imageCheckCode, 4);
    // An image too short for its fields is refreshed as far as it goes, without an error.
    s.editor.imageCheckCode = 0;
    s.image = cut(addr::kPassword);
    EXPECT_NO_THROW(refreshFromImage(s));
    EXPECT_EQ(s.editor.imageCheckCode, 1);
}

}  // namespace
}  // namespace ql480
