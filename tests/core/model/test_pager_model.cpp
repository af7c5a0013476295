// The pager model descriptor: the QL480's facts, and a second model made of one descriptor
// plus its differences, on which the identity, size, checksum and band rules run unchanged.
#include <algorithm>

#include <gtest/gtest.h>

#include "core/image/default_images.h"
#include "core/model/fields.h"
#include "core/model/pager_model.h"

namespace ql480::model {
namespace {

std::vector<std::uint8_t> memoryWithIdentity(int size, int address, const std::string& identity) {
    std::vector<std::uint8_t> memory(static_cast<std::size_t>(size), 0);
    for (std::size_t i = 0; i < identity.size(); ++i) memory[static_cast<std::size_t>(address) + i] = identity[i];
    return memory;
}

TEST(Ql480Model, IdentityAndSizes) {
    const PagerModel& m = ql480Model();
    const auto memory = memoryWithIdentity(m.size, m.identity.address, "QL480V1.0V5.30");
    const std::string id = m.identityText(memory);
    EXPECT_EQ(id, "QL480V1.0V5.30");
    EXPECT_TRUE(m.isThisModel(id));
    EXPECT_TRUE(m.isCurrentFormat(id));
    EXPECT_EQ(m.imageSize(id), 2048);
    EXPECT_EQ(m.imageSize("QL480V1.0V4.90"), 2016);
    EXPECT_FALSE(m.isThisModel("QL470V1.0V5.30"));
    EXPECT_EQ(m.textAreas, (std::vector<Area>{{256, 875}, {952, 991}, {1344, 1983}}));
    EXPECT_EQ(m.prompts, (std::vector<PromptRecords>{{256, 31, 20}, {952, 2, 20}, {1344, 32, 20}, {160, 1, 20}}));
    // Every prompt record but the flash-only one lies in a text area.
    for (const auto& run : m.prompts) {
        if (run.address == 160) continue;
        const int last = run.address + run.count * run.recordSize - 1;
        EXPECT_TRUE(std::any_of(m.textAreas.begin(), m.textAreas.end(),
                                [&](const Area& a) { return a.first <= run.address && last <= a.last; }))
            << run.address;
    }
    EXPECT_EQ(m.programmedMarker, 992);
    EXPECT_EQ(m.firmwareVersion, 1113);
}

TEST(Ql480Model, ChecksumsLeaveOutTheMarkerAndMayBlankTheFirmware) {
    const PagerModel& m = ql480Model();
    PagerImage image = buildDefaultImage();
    const std::uint16_t pager = m.pagerChecksum(image);
    image[m.programmedMarker] = static_cast<std::uint8_t>(image[m.programmedMarker] + 1);
    EXPECT_EQ(m.pagerChecksum(image), pager);
    EXPECT_NE(m.fileChecksum(image), pager);
    image[m.firmwareVersion] = 255;
    image[m.firmwareVersion + 1] = 255;
    EXPECT_EQ(m.pagerChecksumFirmwareBlank(image), m.pagerChecksum(image));
}

// Which memory format an image has, how far a write of it goes, and which frequency grids
// the pager's firmware byte selects.
TEST(Ql480Model, FormatOfAnImageAndFirmwareGeneration) {
    const PagerModel& m = ql480Model();
    struct Case {
        const char* name;
        int size;
        const char* identity;
        bool old;
        int last;
    };
    for (const Case& c : {Case{"old pager read", 2016, "", true, 2015},
                          Case{"table file of an old pager", 2048, "QL480V1.0V4.90", true, 2015},
                          Case{"table file of a current pager", 2048, "QL480V1.0V5.30", false, 2047},
                          Case{"another model's identity", 2048, "QL470V1.0V4.90", false, 2047},
                          Case{"neither size", 2000, "", false, 1999}}) {
        PagerImage image(memoryWithIdentity(c.size, m.identity.address, c.identity));
        EXPECT_EQ(m.isOldFormatImage(image), c.old) << c.name;
        EXPECT_EQ(m.lastAddress(image), c.last) << c.name;
    }
    for (const auto& [version, legacy] : {std::pair{0, true}, {49, true}, {50, false}, {55, false}, {254, false},
                                          {255, true}})
        EXPECT_EQ(m.isLegacyFirmware(static_cast<std::uint8_t>(version)), legacy) << version;
    EXPECT_EQ(textRun("QL480V1.0V5.30", m.identity.softwareRun), "V5.30");
    EXPECT_EQ(textRun("QL480", m.identity.softwareRun), "");
    EXPECT_EQ(textRun("QL480V1.0V5", m.identity.softwareRun), "V5");
}

TEST(Ql480Model, BandOfAStoredImage) {
    const PagerModel& m = ql480Model();
    struct Case {
        unsigned increment;
        std::uint8_t baseSecondByte;
        std::optional<int> band;
    };
    for (const Case& c : {Case{4, 0x8D, 0}, Case{4, 0x3A, 1}, Case{4, 0x4F, 1}, Case{2, 0x13, 2},
                          Case{128, 0x13, 3}, Case{0, 0x8D, 3}, Case{4, 0x5A, std::nullopt}}) {
        PagerImage image(model::ql480Model().size);
        fields::synthIncrement.set(image, c.increment);
        image[fields::baseFrequency.address + 1] = c.baseSecondByte;
        EXPECT_EQ(m.bandOf(image), c.band) << c.increment << " " << int(c.baseSecondByte);
    }
}

// A second model: the QL480's descriptor with another size, identity and band table.
PagerModel variantModel() {
    PagerModel v = ql480Model();
    v.name = "QL960";
    v.size = 4096;
    v.oldSize = 4096;
    v.identity.model = "QL960";
    v.identity.currentFormatFrom = 0;
    v.programmedMarker = 3000;
    v.firmwareVersion = 3001;
    Band uhf = v.bands[1];
    uhf.text = "450-470MHz";
    uhf.baseNibbles = {6};
    v.bands = {uhf};
    return v;
}

TEST(SecondModel, TakesItsOwnIdentitySizeChecksumAndBands) {
    const PagerModel v = variantModel();
    const auto memory = memoryWithIdentity(v.size, v.identity.address, "QL960V2.0V1.00");
    const std::string id = v.identityText(memory);
    EXPECT_TRUE(v.isThisModel(id));
    EXPECT_FALSE(ql480Model().isThisModel(id));
    EXPECT_FALSE(v.isThisModel("QL480V1.0V5.30"));
    EXPECT_EQ(v.imageSize(id), 4096);

    PagerImage image(v.size);
    image[3000] = 7;  // its marker, outside its pager checksum
    image[992] = 5;   // the QL480's marker position is an ordinary byte here
    image[4000] = 1;  // a byte the QL480's image would not have
    EXPECT_EQ(v.pagerChecksum(image), 6);
    EXPECT_EQ(v.fileChecksum(image), 13);

    fields::synthIncrement.set(image, 4);
    image[fields::baseFrequency.address + 1] = 0x6F;
    EXPECT_EQ(v.bandOf(image), 0);
    EXPECT_EQ(ql480Model().bandOf(image), std::nullopt);
    image[fields::baseFrequency.address + 1] = 0x8F;
    EXPECT_EQ(v.bandOf(image), std::nullopt) << "the QL480's 929 MHz band is not the variant's";
    EXPECT_EQ(v.gridRows(0, kStepAuto, false).size(), 2u);
    EXPECT_TRUE(v.gridRows(1, 0, false).empty());

    // Its format test reads its own identity: a full-size image of it is never an old one.
    PagerImage file(memoryWithIdentity(v.size, v.identity.address, "QL960V2.0V1.00"));
    EXPECT_FALSE(v.isOldFormatImage(file));
    EXPECT_EQ(v.lastAddress(file), 4095);
}

}  // namespace
}  // namespace ql480::model
