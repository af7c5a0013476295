// Bound controls carry descriptor texts made from the typed fields.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "core/editor/binding.h"

namespace ql480 {
namespace {

// The descriptor texts the window's controls carry, made from the fields, are the texts the
// stored tables have always had.
TEST(BoundControlDescriptors, AreMadeFromTheFieldsWithTheirKnownTexts) {
    const std::map<std::string, std::string> known = {
        {"chkCtl_10", "&H31,4,1,chkN"}, {"chkCtl_4", "&H36,0,1,chkN"},  {"chkCtl_5", "&H36,1,1,chk"},
        {"chkCtl_7", "&H36,2,1,chk"},   {"chkCtl_8", "&H36,3,1,chk"},   {"chkCtl_18", "&H36,5,1,chk"},
        {"chkCtl_19", "&H36,6,1,chk"},  {"chkCtl_17", "&H36,7,1,chk"},  {"cboCtl_2", "&H39,0,2,cbo"},
        {"chkCtl_54", "&H39,3,1,chkN"}, {"chkCtl_2", "&H39,4,1,chkN"},  {"chkCtl_20", "&H39,5,1,chk"},
        {"chkCtl_6", "&H39,6,1,chk"},   {"chkCtl_0", "&H39,7,1,chk"},   {"chkCtl_1", "&H3B,2,1,chk"},
        {"cboCtl_6", "&H3B,3,1,cbo"},   {"cboCtl_3", "&H3B,4,1,cbo"},   {"cboCtl_4", "&H3C,6,2,cbo"},
        {"chkCtl_16", "&H3D,4,1,chkN"}, {"chkCtl_3", "&H3D,7,1,chk"},   {"cboLogo", "&H3F,0,4,Lng"},
        {"chkCtl_30", "&H40,0,1,chk"},  {"chkCtl_31", "&H44,0,1,chk"},  {"chkCtl_32", "&H48,0,1,chk"},
        {"chkCtl_33", "&H4C,0,1,chk"},  {"chkCtl_34", "&H50,0,1,chk"},  {"chkCtl_35", "&H54,0,1,chk"},
        {"chkCtl_36", "&H58,0,1,chk"},  {"chkCtl_37", "&H5C,0,1,chk"},  {"cboCtl_5", "&H61,2,1,cbo"},
        {"cboCtl_9", "&H61,3,2,cboBaud"}, {"cboCtl_0", "&H457,6,1,cbo"}, {"chkCtl_9", "&H4A1,3,1,chkN"},
        {"chkSource_33", "&H7C0,0,8,chkSource"}, {"chkSource_64", "&H7DF,0,8,chkSource"}};
    std::map<std::string, std::string> made;
    for (bool rdSwitch : {true, false}) {
        SiteSettings site;
        site.rdKeySwitchAlert = rdSwitch;
        for (const auto& c : boundControls(site)) made[c.objectName() + (c.index == 21 ? rdSwitch ? "_alert" : "_off" : "")] = c.tagText;
    }
    for (const auto& [name, text] : known) EXPECT_EQ(made[name], text) << name;
    EXPECT_EQ(made["chkCtl_21_alert"], "&H31,7,1,chkN");
    EXPECT_EQ(made["chkCtl_21_off"], "&H3D,6,1,chk");
}

}  // namespace
}  // namespace ql480
