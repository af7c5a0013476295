// The operator texts stay word for word, typos and spacing included: operators, their
// written procedures and scripts that read the command line's output know them by heart.
#include <gtest/gtest.h>

#include <string>

#include "support/row_names.h"
#include "core/messages.h"

namespace msg = ql480::msg;

namespace {

// One row of the catalogue check: the name that labels the row, the text the catalogue gives, and
// the exact text it must equal.
struct Text {
    const char* name;
    // A std::string, so one field holds both the catalogue's constants and the texts its
    // formatting functions build from arguments. Every call in kTexts runs when the array is
    // initialized, before any test starts.
    std::string catalogued;
    // Written out by hand and never derived from the catalogue, so any change to a catalogue text,
    // down to a blank, a "\r\n" or a letter, fails its row.
    const char* expected;
};

// gtest finds this overload by argument-dependent lookup, because Text and PrintTo share the
// unnamed namespace. A failing row then prints only its name, not the struct's raw bytes.
void PrintTo(const Text& t, std::ostream* os) { *os << t.name; }

// The rows that call formatting functions pin how arguments are spliced in.
// frequencyOutOfBand("13", "18") gives 130000 and 180000, each argument followed by four zeros.
// saveChanges("") falls back to "this configuration", and shownOnly with an empty hint stops at
// "set." with no "; hint". settingsInputRefusal says "line" when its flag is false and "entry"
// when it is true. notUtf8(0xE9, 12) prints the byte as hex "0xE9" and the line as decimal.
const Text kTexts[] = {
    {"not_numeric", msg::kNotNumeric, "Please insert a numeric!"},
    {"capcode_range", msg::kCapcodeRange, "Please insert a number between 0000007 to 2097151"},
    {"not_decimal", msg::kNotDecimal, "Please insert a decimal numeric!"},
    {"channel_spacing", msg::kChannelSpacing, "Channel Spacing Error!"},
    {"password_range", msg::kPasswordRange, "Please insert a number between 0000 to 9999"},
    {"prompt_too_long", msg::kPromptTooLong, "Can not exceed 18 characters exclude left space!"},
    {"battery_level_order", msg::kBatteryLevelOrder, "Waring ! You must let ( Level-High > Level-Med > Level-Low )."},
    {"capcode_at_limit", msg::capcodeAtLimit(2), "Capcode 2 > 2097151 so can not be increase!"},
    {"frequency_out_of_band", msg::frequencyOutOfBand("13", "18"),
     "Frequency setting error(130000 < = Frequency < =180000 )"},
    {"file_not_exist", msg::kFileNotExist, "This file is not exist!"},
    {"file_size", msg::kFileSize, "The file size is not correct! It may be old version."},
    {"file_checksum", msg::kFileChecksum, "The CheckSum of the file is error! It may be old version."},
    {"overwrite_question", msg::kOverwriteQuestion, "This file is arealy exist ! \r\nAre you sure overwrite this file?"},
    {"not_table_format", msg::notTableFormat("a.tbl"), "The [a.tbl] is not correct format, the file will discard !"},
    {"cannot_read", msg::cannotRead("/t/a.tbl", "it is a symbolic link"),
     "The file [/t/a.tbl] cannot be read: it is a symbolic link."},
    {"cannot_write", msg::cannotWrite("/t/a.tbl", "it is not a regular file"),
     "The file [/t/a.tbl] cannot be written: it is not a regular file."},
    {"cannot_lock", msg::cannotLock("/t/a.tbl", "another program keeps it locked"),
     "The file [/t/a.tbl] cannot be locked: another program keeps it locked."},
    {"not_loaded_at_start_up", msg::notLoadedAtStartUp("/t/default.tbl", "This file is not exist!"),
     "The file [/t/default.tbl] was not loaded at start-up:\r\nThis file is not exist!"},
    {"save_changes", msg::saveChanges("/t/a.tbl"), "Save changes to /t/a.tbl?"},
    {"save_changes_no_file", msg::saveChanges(""), "Save changes to this configuration?"},
    {"program_display_name", msg::kProgramDisplayName, "QL480 Programmer"},
    {"auto_increase_1_tip", msg::kAutoIncrease1Tip, "1st capcode always increments by one after writed"},
    {"auto_increase_2_tip", msg::kAutoIncrease2Tip, "2nd capcode always increments by one after writed"},
    {"board_not_responding", msg::kBoardNotResponding, "The Programmed Board is not responding!"},
    {"board_connected", msg::kBoardConnected, "  The Programmed Board Connect !"},
    {"board_disconnected", msg::kBoardDisconnected, "  The Programmed Board Disconnect !"},
    {"modify_mode_cannot_write", msg::kModifyModeCannotWrite, "Modify Mode can not write! Please check!"},
    {"writing_now", msg::kWritingNow, "Writing Now......."},
    {"verifying_now", msg::kVerifyingNow, "Verifying Now....."},
    {"reading_now", msg::kReadingNow, "Reading Now......."},
    {"read_success", msg::kReadSuccess, "Read success!"},
    {"verify_success", msg::kVerifySuccess, "Verify Success!"},
    {"read_error", msg::kReadError, "Read error!"},
    {"write_error", msg::kWriteError, "Write error!"},
    {"verify_error", msg::kVerifyError, "Verify Error!"},
    {"read_time_out", msg::kReadTimeOut, "Read Time Out!"},
    {"checksum_error", msg::kChecksumError, "CheckSum Error!"},
    {"pager_data_wrong", msg::pagerDataWrong(7), "The data in this pager is wrong!(Error Code = 7)"},
    {"not_ql480", msg::notQl480("QL470", "0302", "V4.10"),
     "This pager is not QL480 !\r\n\r\nIt is QL470 ( PCB 0302, Software V4.10 )"},
    {"current_image_for_old_pager", msg::currentImageForOldPager("V4.90"),
     "This pager keeps the old memory format (2016 bytes, Software V4.90) !\r\n\r\nThe image has the current "
     "format (2048 bytes) and does not fit it. Read the pager, then write what was read."},
    {"old_image_for_current_pager", msg::oldImageForCurrentPager("V5.30"),
     "This pager keeps the current memory format (2048 bytes, Software V5.30) !\r\n\r\nThe image was read from an "
     "old-format pager (2016 bytes) and does not fit it."},
    {"nothing_written", msg::kNothingWritten, "Nothing was written to the pager."},
    {"version_prefix", msg::kVersionPrefix, "Version = "},
    {"ledger_unreachable", msg::ledgerUnreachable("postgresql://h/db", "server closed the connection"),
     "the ledger cannot be reached: postgresql://h/db (server closed the connection)"},
    {"series_start_issued",
     msg::seriesStartIssued("0001000", "2026-05-01T10:00:00+0000", "COM3", "verified", "0001002 and 0002002", true),
     "Capcode 0001000 was already issued 2026-05-01T10:00:00+0000 to the pager on COM3 (verified).\r\n\r\nStart the "
     "series at 0001002 and 0002002, the next free capcodes?"},
    {"capcode_in_another_pager",
     msg::capcodeInAnotherPager("0001000", "2026-05-01T10:00:00+0000", "2026-05-01T10:00:09+0000", "COM3"),
     "Capcode 0001000 is already in another pager: issued 2026-05-01T10:00:00+0000 and verified "
     "2026-05-01T10:00:09+0000 on COM3.\r\n\r\nWrite it into this pager too?"},
    {"unknown_on_another_board", msg::unknownOnAnotherBoard("0001002", "/dev/ttyUSB1"),
     "capcode 0001002 was being written on board /dev/ttyUSB1 when the run stopped, so its outcome is unknown. Run "
     "again with that board (--port /dev/ttyUSB1) to verify the pager in it, or check that pager and give --release "
     "0001002"},
    {"outcome_still_unknown", msg::outcomeStillUnknown("0001002", "COM3"),
     "the outcome of capcode 0001002 on board COM3 is still unknown; check that pager, then give --release 0001002"},
    {"pager_holds_verified_capcode",
     msg::pagerHoldsVerifiedCapcode("0001000", "2026-05-01T10:00:00+0000", "2026-05-01T10:00:09+0000", "COM3"),
     "the pager in the board already holds capcode 0001000, issued 2026-05-01T10:00:00+0000 and verified "
     "2026-05-01T10:00:09+0000 on COM3; it is not written again: put in a new pager"},
    {"capcode_skipped", msg::capcodeSkipped("0001005", msg::capcodeIssuedWhen("2026-05-01T10:00:00+0000", "verified", "COM3")),
     "capcode 0001005 is already in the ledger (issued 2026-05-01T10:00:00+0000, verified on COM3): skipped"},
    {"nothing_to_release", msg::nothingToRelease("0001001", "l.sqlite"),
     "capcode 0001001 has no unknown outcome in the ledger l.sqlite; nothing to release"},
    {"count_reached", msg::countReached(8), "the count of 8 is reached"},
    {"list_used_up", msg::listUsedUp("o.csv"), "the order list o.csv is used up"},
    {"not_a_ledger", msg::notALedger("x.db"), "x.db holds a database that is not a capcode ledger"},
    {"board_kind_serial", msg::kBoardKindSerial, "USB-serial board"},
    {"board_kind_parallel", msg::kBoardKindParallel, "Parallel-port board"},
    {"not_an_item_of", msg::notAnItemOf("Blue", "band", "\"A\", \"B\""),
     "\"Blue\" is not an item of band; the items are \"A\", \"B\"."},
    {"no_character_code", msg::noCharacterCode("\xe2\x82\xac", "U+20AC"),
     "The character \"\xe2\x82\xac\" (U+20AC) has no code in the pager's character set (Windows-1252)."},
    {"shown_only", msg::shownOnly("bfreq", ""), "\"bfreq\" is shown only and cannot be set."},
    {"shown_only_with_hint", msg::shownOnly("bfreq", "set freq instead"),
     "\"bfreq\" is shown only and cannot be set; set freq instead."},
    {"prompt_box_disabled_set_source_first", msg::promptBoxDisabledSetSourceFirst(40),
     "Prompt box 40 is disabled: its source prompt is not in use (set source and source.40=on first)."},
    {"not_a_contrast", msg::notAContrast("9", 0, 7), "\"9\" is not a screen contrast; use a whole number from 0 to 7."},
    {"channel_step_bands", msg::kChannelStepBands,
     "The channel step is chosen only in the bands \"130-180MHz\" and \"130-180MHz-GP(RoHS)\"; set band first."},
    {"old_format_cannot_be_saved", msg::oldFormatCannotBeSaved(2016),
     "The configuration holds 2016 bytes (read from an old-format pager) and cannot be saved as a table file. "
     "Open a table file or read the pager again first."},
    {"not_a_value_of", msg::notAValueOf("x", "bytes.rest", "start-up or kept"),
     "\"x\" is not a value of bytes.rest; use start-up or kept."},
    {"not_a_switch", msg::notASwitchOf("maybe", "One Message Only"),
     "\"maybe\" is not a value of One Message Only; use on or off."},
    {"computed_from_frequency", msg::computedFromFrequency("pll.r"),
     "\"pll.r\" is computed from the frequency and cannot be set; set freq instead."},
    {"not_on_window_with_rd_key_setting", msg::notOnThisSitesWindow("rd_key_pager_off"),
     "\"rd_key_pager_off\" is not on the window with this site's RdKeySwitchAlert setting."},
    {"not_a_prompt_box", msg::notAPromptBox("66"), "\"66\" is not a prompt box; use 0 to 65."},
    {"prompt_box_disabled", msg::promptBoxDisabled(33), "Prompt box 33 is disabled: its source prompt is not in use."},
    {"prompt_box_takes_at_most", msg::promptBoxTakesAtMost(0, 16), "Prompt box 0 takes at most 16 characters."},
    {"no_prompt_box", msg::noPromptBox(70), "There is no prompt box 70."},
    {"prompt_record_outside", msg::kPromptRecordOutside, "The prompt record lies outside the image."},
    {"tone_only_with_set_alert", msg::kToneOnlyWithSetAlert,
     "The alert tone can be chosen only while \"Set Alert Disable\" is checked (menu.alert=on)."},
    {"zoom_only_with_zoom_in_out", msg::kZoomOnlyWithZoomInOut,
     "The zoom can be chosen only while \"Zoom In/Out Disable\" is checked (menu.zoom=on)."},
    {"kept_only_while_set_directly", msg::keptOnlyWhileSetDirectly("pll.kept.incd"),
     "\"pll.kept.incd\" is kept only while the synthesizer is set directly; here the step gives it (set freq)."},
    {"source_switches_disabled", msg::kSourceSwitchesDisabled,
     "The source prompt switches are disabled while Source Prompt is \"Disable\" (set source=Forward or "
     "source=Backward first)."},
    {"cannot_be_shown", msg::cannotBeShown("no band"), "<cannot be shown: no band>"},
    {"rest_label", msg::kRestLabel, "every byte no line holds is the start-up configuration's"},
    {"checksum_mismatch", msg::kChecksumMismatch, " (does not match the content)"},
    {"given_twice", msg::givenTwice("band", 3), "\"band\" is given twice; first on line 3."},
    {"no_such_byte", msg::noSuchByte("0x800", 2045),
     "There is no byte 0x800 to set (the image ends at 2045; the checksum is computed)."},
    {"not_a_byte", msg::notAByte("G1"), "\"G1\" is not a byte; use two hexadecimal digits."},
    {"unknown_setting", msg::unknownSetting("colour"), "Unknown setting \"colour\" (`ql480 show FILE` lists the names)."},
    {"computed_line_differs", msg::computedLineDiffers("pll.r", "2801", "1"),
     "\"pll.r\" is computed from the other settings: they give \"2801\", not \"1\". Leave the line out or change the "
     "settings it follows from."},
    {"expected_name_value", msg::kExpectedNameValue, "Expected name = value."},
    {"incomplete_quoted_value", msg::kIncompleteQuotedValue, "The value in double quotes is not a complete JSON string."},
    {"not_json", msg::notJson("unterminated object", 4), "not JSON: unterminated object on line 4."},
    {"expected_show_json", msg::kExpectedShowJson,
     "Expected the JSON of `ql480 show --json`: an object with a \"settings\" array."},
    {"bad_json_entry", msg::badJsonEntry(2, "{\"name\":1}"),
     "entry 2 of \"settings\": {\"name\":1}\nExpected an object with the strings \"name\" and \"value\"."},
    {"not_utf8", msg::notUtf8(0xE9, 12),
     "is not UTF-8 text: byte 0xE9 on line 12 is no UTF-8 (a Latin-1 or Windows-1252 file?). Save it as UTF-8 and "
     "apply it again."},
    {"settings_line_refusal", msg::settingsLineRefusal(5, "band", "Expected name = value."),
     "line 5: band\nExpected name = value."},
    {"settings_input_refusal_text", msg::settingsInputRefusal("c.txt", false, 7, "pll.r = 1", "why"),
     "c.txt line 7: pll.r = 1\nwhy"},
    {"settings_input_refusal_json", msg::settingsInputRefusal("standard input", true, 2, "{}", "why"),
     "standard input entry 2: {}\nwhy"},
    {"standard_input", msg::kStandardInput, "standard input"},
    {"cannot_read_input", msg::cannotReadInput("c.txt"), "cannot read c.txt"},
};

// A value-parameterized fixture with no state of its own: each kTexts row becomes one independent
// test.
class OperatorTexts : public ::testing::TestWithParam<Text> {};

// EXPECT_EQ compares a std::string with a const char*, so it compares content. A failure prints
// both texts, which shows the exact blank, line end or letter that differs.
TEST_P(OperatorTexts, StayWordForWord) { EXPECT_EQ(GetParam().catalogued, GetParam().expected); }

// ValuesIn copies every row of kTexts. gtest refuses duplicate test names and names with
// characters other than letters, digits and underscores, whatever the name generator returns.
INSTANTIATE_TEST_SUITE_P(Catalogue, OperatorTexts, ::testing::ValuesIn(kTexts), ql480::test::RowName{});

}  // namespace
