// The settings table binds its rows to fields made from the typed fields.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "core/editor/settings.h"

namespace ql480 {
namespace {

// The fields the window's controls are bound to, made from the typed fields, are the ones the
// stored tables have always had.
TEST(BoundControlDescriptors, AreMadeFromTheFieldsWithTheirKnownTexts) {
    const std::map<std::string, std::string> known = {
        {"one_message_only", "&H31,4,1,chkN"}, {"freq_modification", "&H36,0,1,chkN"},  {"password_required", "&H36,1,1,chk"},
        {"password_modification", "&H36,2,1,chk"},   {"beep_and_vibration", "&H36,3,1,chk"},   {"discard_error_msg", "&H36,5,1,chk"},
        {"air_program", "&H36,6,1,chk"},  {"push_key_lamp_on", "&H36,7,1,chk"},  {"read_timeout", "&H39,0,2,cbo"},
        {"duplicate_msg_detect", "&H39,3,1,chkN"}, {"counter_out", "&H39,4,1,chkN"},  {"direct_show_lamp_on", "&H39,5,1,chk"},
        {"lowcell_alert", "&H39,6,1,chk"},   {"disp_source_addr", "&H39,7,1,chk"},   {"long_message_control", "&H3B,2,1,chk"},
        {"date_display", "&H3B,3,1,cbo"},   {"paging_display", "&H3B,4,1,cbo"},   {"reminder_duration", "&H3C,6,2,cbo"},
        {"manual_write", "&H3D,4,1,chkN"}, {"rd_key_delete", "&H3D,7,1,chk"},   {"logo", "&H3F,0,4,Lng"},
        {"capcode1.on", "&H40,0,1,chk"},  {"capcode2.on", "&H44,0,1,chk"},  {"capcode3.on", "&H48,0,1,chk"},
        {"capcode4.on", "&H4C,0,1,chk"},  {"capcode5.on", "&H50,0,1,chk"},  {"capcode6.on", "&H54,0,1,chk"},
        {"capcode7.on", "&H58,0,1,chk"},  {"capcode8.on", "&H5C,0,1,chk"},  {"polarity", "&H61,2,1,cbo"},
        {"baud", "&H61,3,2,cboBaud"}, {"bandwidth", "&H457,6,1,cbo"}, {"remove_first_two_char", "&H4A1,3,1,chkN"},
        {"source.33", "&H7C0,0,8,chkSource"}, {"source.64", "&H7DF,0,8,chkSource"}};
    std::map<std::string, std::string> made;
    for (const Setting& row : settingsTable(model::ql480Model())) {
        if (row.control == ControlKind::None) continue;
        const FieldTag& f = row.field;
        made[row.name] = tagAddressText(f.address) + "," + std::to_string(f.firstBit) + "," + std::to_string(f.width) + "," +
                         f.kindText;
    }
    for (const auto& [name, text] : known) EXPECT_EQ(made[name], text) << name;
    EXPECT_EQ(made["rd_key_switch_alert"], "&H31,7,1,chkN");
    EXPECT_EQ(made["rd_key_pager_off"], "&H3D,6,1,chk");
    // The other 30 source switches and the two RD key bindings, and nothing else.
    EXPECT_EQ(made.size(), known.size() + 30 + 2);
}

}  // namespace
}  // namespace ql480
