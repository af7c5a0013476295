#pragma once
// Every text the operator is shown by a message box, a status line or a refusal, word for word:
// the window, the command line and the tests take them from here so that they cannot drift.
#include <cstddef>
#include <string>

namespace ql480::msg {

// The window program's name in its captions and message boxes, as its menu entry names it.
inline constexpr char kProgramDisplayName[] = "QL480 Programmer";

// ---- Editing rules ----
inline constexpr char kNotNumeric[] = "Please insert a numeric!";
inline constexpr char kCapcodeRange[] = "Please insert a number between 0000007 to 2097151";
inline constexpr char kNotDecimal[] = "Please insert a decimal numeric!";
inline constexpr char kChannelSpacing[] = "Channel Spacing Error!";
inline constexpr char kPasswordRange[] = "Please insert a number between 0000 to 9999";
inline constexpr char kPromptTooLong[] = "Can not exceed 18 characters exclude left space!";
inline constexpr char kBatteryLevelOrder[] = "Waring ! You must let ( Level-High > Level-Med > Level-Low ).";
inline constexpr char kSynthesizerOverflow[] =
    "The synthesizer values cannot be computed for this frequency; nothing was changed.";
// The tool tip of the prompt boxes in the small font.
inline constexpr char kSmallFontTip[] = " Small Font ( Less than 19 characters ) ";
// A list item the option rules do not have.
inline constexpr char kNoDisplayItem[] = "There is no such display item.";
inline constexpr char kNoMessageTypeItem[] = "There is no such message type item.";
inline constexpr char kNoPriorityItem[] = "There is no such priority item.";
inline constexpr char kNoAlertLengthItem[] = "There is no such alert length item.";
inline constexpr char kNoMailDropAlertItem[] = "There is no such mail drop alert item.";
inline constexpr char kNoBatteryLevelItem[] = "There is no such battery level item.";
inline constexpr char kNoToneItem[] = "There is no such tone item.";
inline constexpr char kNoZoomItem[] = "There is no such zoom item.";
inline constexpr char kNoSequentialLockoutItem[] = "There is no such sequential lockout item.";
inline constexpr char kNoOutOfServiceItem[] = "There is no such out-of-service control item.";
// Text given to the editor that is not UTF-8: the first bad byte and its 1-based position.
inline std::string notUtf8(unsigned byte, std::size_t position) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string("The text is not valid UTF-8 (byte 0x") + digits[(byte >> 4) & 0xF] + digits[byte & 0xF] +
           " at position " + std::to_string(position) + ").";
}
// Capcode `number` (1 or 2) is at 2097151 and cannot be increased.
inline std::string capcodeAtLimit(int number) {
    return "Capcode " + std::to_string(number) + " > 2097151 so can not be increase!";
}
// The frequency lies outside its band; the limits are the band's texts in 10 kHz.
inline std::string frequencyOutOfBand(const std::string& lower, const std::string& upper) {
    return "Frequency setting error(" + lower + "0000 < = Frequency < =" + upper + "0000 )";
}

// Values an image field cannot take (shown when a setting's value is refused by the field).
inline std::string valueDoesNotFitField(long long value) {
    return "value " + std::to_string(value) + " does not fit the field";
}
inline std::string noListItem(int item) { return "no list item " + std::to_string(item); }
inline std::string capcodeDoesNotFit(long long value) { return "capcode " + std::to_string(value) + " does not fit"; }
inline std::string addressOutsideImage(int address, int last) {
    return "address " + std::to_string(address) + " is outside the image (0.." + std::to_string(last) + ")";
}
inline std::string fieldValueDoesNotFitAtBit(int value, int firstBit) {
    return "field value " + std::to_string(value) + " does not fit at bit " + std::to_string(firstBit);
}

// ---- Table files ----
inline constexpr char kFileNotExist[] = "This file is not exist!";
inline constexpr char kFileSize[] = "The file size is not correct! It may be old version.";
inline constexpr char kFileChecksum[] = "The CheckSum of the file is error! It may be old version.";
inline constexpr char kOverwriteQuestion[] = "This file is arealy exist ! \r\nAre you sure overwrite this file?";
inline constexpr char kNotRegularFile[] = "it is not a regular file";
inline constexpr char kSymbolicLink[] = "it is a symbolic link";
inline constexpr char kLockedByAnother[] = "another program keeps it locked";
inline std::string notTableFormat(const std::string& path) {
    return "The [" + path + "] is not correct format, the file will discard !";
}
inline std::string cannotRead(const std::string& path, const std::string& why) {
    return "The file [" + path + "] cannot be read: " + why + ".";
}
inline std::string cannotWrite(const std::string& path, const std::string& why) {
    return "The file [" + path + "] cannot be written: " + why + ".";
}
inline std::string cannotLock(const std::string& path, const std::string& why) {
    return "The file [" + path + "] cannot be locked: " + why + ".";
}
inline std::string serialPortInUse(const std::string& path, long long pid) {
    return "Cannot open the serial port " + path + ": in use by another program (PID " + std::to_string(pid) + ").";
}
inline std::string staleSerialLockKept(const std::string& path, const std::string& lockFile, long long pid,
                                       const std::string& owner, const std::string& why) {
    return "Cannot open the serial port " + path + ": its lock file " + lockFile + " is stale (process " +
           std::to_string(pid) + " has ended) but cannot be removed: " + why + ". It belongs to " + owner +
           "; ask them or the administrator to remove it.";
}
inline std::string notLoadedAtStartUp(const std::string& path, const std::string& refusal) {
    return "The file [" + path + "] was not loaded at start-up:\r\n" + refusal;
}
inline std::string readOnlyFile(const std::string& path) { return path + " is read-only"; }
// ---- The registry store and its import files ----
inline std::string registryKeyTooDeep(std::size_t line, std::size_t depth, std::size_t most) {
    return "Line " + std::to_string(line) + ": the key is nested " + std::to_string(depth) + " levels deep; at most " +
           std::to_string(most) + " are allowed. Nothing was imported.";
}
inline std::string registryCannotRead(const std::string& path) { return "cannot read " + path; }
inline std::string registryCannotRead(const std::string& path, const std::string& why) {
    return registryCannotRead(path) + ": " + why;
}
inline std::string registryDamaged(const std::string& path) {
    return "the registry file " + path + " is damaged; it is left as it is";
}
inline std::string registryCannotWrite(const std::string& path) { return "cannot write " + path; }
inline std::string registryCannotFlush(const std::string& path) { return "cannot flush " + path + " to disk"; }
inline std::string registryCannotReplace(const std::string& path, const std::string& why) {
    return "cannot replace " + path + ": " + why;
}
inline std::string registryLocked(const std::string& path) {
    return "cannot lock " + path + "; another program keeps it";
}

// Asked before unsaved edits are left behind; `path` empty when no file holds the image yet.
inline std::string saveChanges(const std::string& path) {
    return path.empty() ? "Save changes to this configuration?" : "Save changes to " + path + "?";
}

// ---- The programmer board and transfers ----
// The tool tips of the two auto-increase boxes.
inline constexpr char kAutoIncrease1Tip[] = "1st capcode always increments by one after writed";
inline constexpr char kAutoIncrease2Tip[] = "2nd capcode always increments by one after writed";
inline constexpr char kBoardNotResponding[] = "The Programmed Board is not responding!";
inline constexpr char kBoardConnected[] = "  The Programmed Board Connect !";
inline constexpr char kBoardDisconnected[] = "  The Programmed Board Disconnect !";
// The window's Board menu: the kinds of programmer board.
inline constexpr char kBoardMenu[] = "&Board";
inline constexpr char kBoardKindSerial[] = "USB-serial board";
inline constexpr char kBoardKindParallel[] = "Parallel-port board";
inline constexpr char kModifyModeCannotWrite[] = "Modify Mode can not write! Please check!";
inline constexpr char kWritingNow[] = "Writing Now.......";
inline constexpr char kVerifyingNow[] = "Verifying Now.....";
inline constexpr char kReadingNow[] = "Reading Now.......";
inline constexpr char kReadSuccess[] = "Read success!";
inline constexpr char kVerifySuccess[] = "Verify Success!";
inline constexpr char kReadError[] = "Read error!";
inline constexpr char kWriteError[] = "Write error!";
inline constexpr char kVerifyError[] = "Verify Error!";
inline constexpr char kReadTimeOut[] = "Read Time Out!";
inline constexpr char kChecksumError[] = "CheckSum Error!";
inline constexpr char kPagerDataWrong[] = "The data in this pager is wrong!";
// The image check refused what was read; `code` is the check code 1..11.
inline std::string pagerDataWrong(int code) {
    return std::string(kPagerDataWrong) + "(Error Code = " + std::to_string(code) + ")";
}
// Another pager model answered; the parts are cut from its identity text.
inline std::string notQl480(const std::string& model, const std::string& pcb, const std::string& software) {
    return "This pager is not QL480 !\r\n\r\nIt is " + model + " ( PCB " + pcb + ", Software " + software + " )";
}
// A pager of the old memory format and an image of the current one, or the other way round:
// the image does not fit the pager's memory. `software` is the pager's software version.
inline std::string currentImageForOldPager(const std::string& software) {
    return "This pager keeps the old memory format (2016 bytes, Software " + software +
           ") !\r\n\r\nThe image has the current format (2048 bytes) and does not fit it. "
           "Read the pager, then write what was read.";
}
inline std::string oldImageForCurrentPager(const std::string& software) {
    return "This pager keeps the current memory format (2048 bytes, Software " + software +
           ") !\r\n\r\nThe image was read from an old-format pager (2016 bytes) and does not fit it.";
}
// Shown with a refusal of the steps before a write: the pager was left as it was.
inline constexpr char kNothingWritten[] = "Nothing was written to the pager.";
// Starts the firmware check's answer, "Version = 5.5".
inline constexpr char kVersionPrefix[] = "Version = ";

// ---- The capcode ledger ----
inline constexpr char kLedgerUnreachable[] = "the ledger cannot be reached";
// The ledger's server is down or the link to it is lost; `why` is the client library's reason.
inline std::string ledgerUnreachable(const std::string& ledger, const std::string& why) {
    return std::string(kLedgerUnreachable) + ": " + ledger + (why.empty() ? std::string() : " (" + why + ")");
}

// A series start the ledger has already issued: when, to which pager (its board and state), and
// the next free capcodes offered instead ("0001002", or "0001002 and 0002002").
inline std::string seriesStartIssued(const std::string& capcode, const std::string& when, const std::string& port,
                                     const std::string& state, const std::string& offer, bool twoCapcodes) {
    return "Capcode " + capcode + " was already issued " + when + " to the pager on " + port + " (" + state +
           ").\r\n\r\nStart the series at " + offer + ", the next free capcode" + (twoCapcodes ? "s" : "") + "?";
}
// A plain write of a capcode the ledger shows verified in another pager.
inline std::string capcodeInAnotherPager(const std::string& capcode, const std::string& issued,
                                         const std::string& verified, const std::string& port) {
    return "Capcode " + capcode + " is already in another pager: issued " + issued + " and verified " + verified +
           " on " + port + ".\r\n\r\nWrite it into this pager too?";
}

// ---- Production runs: the run's notes and refusals ----
inline constexpr char kReleasedByOperator[] = "released by the operator";
inline constexpr char kNeverSent[] = "never sent";
inline constexpr char kStoppedByOperator[] = "stopped by the operator";
inline constexpr char kLedgerCannotBeWritten[] = "the ledger cannot be written";
inline constexpr char kLogCannotBeWritten[] = "the log cannot be written";
inline constexpr char kBoardCannotBeUsed[] = "the board cannot be used";
inline constexpr char kPagerFailed[] = "failed";
inline constexpr char kNothingLeftToWrite[] = "nothing left to write";
inline constexpr char kTableFileCannotBeSaved[] = "the table file cannot be saved";
inline constexpr char kSeriesStopsSameCapcode[] = "the series stops: the next pager would get the same capcode";
inline std::string logNotAppendable(const std::string& path) {
    return "cannot append to the log " + path + "; no pager was written";
}
inline std::string logNotAppendableSeriesStops(const std::string& path) {
    return "cannot append to the log " + path + "; the series stops";
}
inline std::string cannotWriteLedger(const std::string& why) { return "cannot write the ledger: " + why + "; the run stops"; }
inline std::string countReached(int count) { return "the count of " + std::to_string(count) + " is reached"; }
// An earlier run left capcode `capcode` unknown on a board this run does not have.
inline std::string unknownOnAnotherBoard(const std::string& capcode, const std::string& port) {
    return "capcode " + capcode + " was being written on board " + port +
           " when the run stopped, so its outcome is unknown. Run again with that board (--port " + port +
           ") to verify the pager in it, or check that pager and give --release " + capcode;
}
inline std::string settlingEarlierOutcome(const std::string& capcode, const std::string& port) {
    return "capcode " + capcode + " was being written on board " + port +
           " when the run stopped: verifying the pager in that board against it";
}
inline std::string failedAfterWriteBegan(const std::string& capcode, const std::string& failure) {
    return "capcode " + capcode + ": " + failure + " after the write began; reading the pager in the board to settle it";
}
inline std::string outcomeUnknownRelease(const std::string& capcode) {
    return "the outcome of capcode " + capcode + " is unknown; check that pager, then give --release " + capcode;
}
inline std::string outcomeStillUnknown(const std::string& capcode, const std::string& port) {
    return "the outcome of capcode " + capcode + " on board " + port +
           " is still unknown; check that pager, then give --release " + capcode;
}
inline std::string settledVerified(const std::string& capcode) {
    return "capcode " + capcode + ": the pager in the board holds it, verified";
}
inline std::string pagerHoldsVerifiedCapcode(const std::string& capcode, const std::string& issued,
                                             const std::string& verified, const std::string& port) {
    return "the pager in the board already holds capcode " + capcode + ", issued " + issued + " and verified " + verified +
           " on " + port + "; it is not written again: put in a new pager";
}

// ---- Order lists and old production journals ----
// A pager's capcodes on a status line when the source gives only capcode 2, or none.
inline std::string capcode2Only(const std::string& capcode) { return "capcode 2 " + capcode; }
inline constexpr char kCapcodesAsTheTemplate[] = "as the template";
inline constexpr char kCapcodeWholeNumber[] = "a capcode is a whole number";
// `where`: "<list> line <n>: ".
inline std::string listTooManyFields(const std::string& where) {
    return where + "more than three fields (capcode 1, capcode 2, label)";
}
inline std::string listCapcode1Missing(const std::string& where) { return where + "capcode 1 is missing"; }
inline std::string listBadCapcode(const std::string& where, int number, const std::string& text, const std::string& why) {
    return where + "capcode " + std::to_string(number) + " '" + text + "': " + why;
}
inline std::string listCapcodeTwice(const std::string& where, const std::string& capcode, int line) {
    return where + "capcode " + capcode + " is also on line " + std::to_string(line);
}
inline std::string listHasNoRows(const std::string& list) { return list + ": the order list has no rows"; }
inline std::string listUsedUp(const std::string& list) { return "the order list " + list + " is used up"; }
inline std::string notAJournal(const std::string& name) { return name + " is not a production journal"; }
inline std::string journalLine(const std::string& name, int line, const std::string& why) {
    return name + " line " + std::to_string(line) + ": " + why;
}
inline constexpr char kJournalSecondSource[] = "a second source line";
inline std::string journalNotUnderstood(const std::string& line) { return "not understood: " + line; }
inline std::string journalItemHandedOutAgain(const std::string& item) {
    return "item " + item + " is handed out again before its outcome is known or after it was verified";
}
inline std::string journalItemNotHandedOut(const std::string& event, const std::string& item) {
    return event + " item " + item + " that was not handed out";
}
inline std::string journalItemNotBeingWritten(const std::string& event, const std::string& item) {
    return event + " item " + item + " that was not being written";
}
inline std::string journalItemOutcomeKnown(const std::string& item) {
    return "released item " + item + " whose outcome was known";
}

// ---- The capcode ledger's refusals ----
inline std::string noPagerSlot(long long id) { return "no pager slot " + std::to_string(id) + " in the ledger"; }
inline constexpr char kSlotNotAllocated[] = "the pager slot was not allocated";
inline constexpr char kSlotNotBeingWritten[] = "the pager slot was not being written";
inline constexpr char kSlotCannotBeFreed[] = "the pager slot cannot be freed";
// A state change the slot's state does not allow: `refusal` (one of the three above) and the state.
inline std::string slotStateRefused(const std::string& refusal, const std::string& state) {
    return refusal + " (it is " + state + ")";
}
inline std::string notALedger(const std::string& ledger) { return ledger + " holds a database that is not a capcode ledger"; }
inline std::string ledgerTooNew(const std::string& ledger, const std::string& version, int readable) {
    return ledger + " is a capcode ledger of version " + version + ", newer than this program reads (" +
           std::to_string(readable) + ")";
}
// `what`: "create the sequence", "create the run", "record the pager slot".
inline std::string ledgerDidNot(const std::string& ledger, const std::string& what) {
    return "the ledger " + ledger + " did not " + what;
}
// `issued`: "issued <time>, <state> on <port>".
inline std::string capcodeSkipped(const std::string& capcode, const std::string& issued) {
    return "capcode " + capcode + " is already in the ledger (" + issued + "): skipped";
}
inline std::string capcodeIssuedWhen(const std::string& time, const std::string& state, const std::string& port) {
    return "issued " + time + ", " + state + " on " + port;
}
inline std::string capcodeBothOfOnePager(const std::string& capcode) {
    return "capcode " + capcode + " is both capcodes of one pager: skipped";
}
inline std::string nothingToRelease(const std::string& capcode, const std::string& ledger) {
    return "capcode " + capcode + " has no unknown outcome in the ledger " + ledger + "; nothing to release";
}
inline std::string journalAlreadyImported(const std::string& ledger, const std::string& journal) {
    return "the ledger " + ledger + " already holds the sequence of " + journal;
}
inline std::string journalCapcodeInLedger(const std::string& capcode, const std::string& journal,
                                          const std::string& ledger) {
    return "capcode " + capcode + " of " + journal + " is already in the ledger " + ledger + "; nothing was imported";
}

// ---- Refusals of the editing rules and table files (the command line's settings, the window's checks) ----
inline std::string noPromptBox(int index) { return "There is no prompt box " + std::to_string(index) + "."; }
inline constexpr char kPromptRecordOutside[] = "The prompt record lies outside the image.";
inline constexpr char kNoPromptSelected[] = "No prompt is selected.";
inline constexpr char kNoSourcePromptItem[] = "There is no such source prompt item.";
inline std::string noSourcePromptSwitch(int index) {
    return "There is no source prompt switch " + std::to_string(index) + ".";
}
inline constexpr char kNoLanguageItem[] = "There is no such language item.";
inline constexpr char kNoLogoItem[] = "There is no such logo item.";
// `items` are the setting's items, already joined.
inline std::string notAnItemOf(const std::string& value, const std::string& label, const std::string& items) {
    return "\"" + value + "\" is not an item of " + label + "; the items are " + items + ".";
}
inline std::string notASwitchOf(const std::string& value, const std::string& label) {
    return "\"" + value + "\" is not a value of " + label + "; use on or off.";
}
// `shown` is the character as typed, `code` its code point as "U+00E9".
inline std::string noCharacterCode(const std::string& shown, const std::string& code) {
    return "The character \"" + shown + "\" (" + code + ") has no code in the pager's character set (Windows-1252).";
}
inline constexpr char kCheckBoxValue[] = "A check box is either 0 (unchecked) or 1 (checked).";
inline std::string selectorHasNoItem(const std::string& label, int item) {
    return "\"" + label + "\" has no item " + std::to_string(item) + ".";
}
// `hint` (may be empty) says where the value is set instead.
inline std::string shownOnly(const std::string& name, const std::string& hint) {
    return "\"" + name + "\" is shown only and cannot be set" + (hint.empty() ? "" : "; " + hint) + ".";
}
inline std::string promptBoxDisabledSetSourceFirst(int box) {
    return "Prompt box " + std::to_string(box) + " is disabled: its source prompt is not in use (set source and source." +
           std::to_string(box) + "=on first).";
}
inline std::string promptBoxDisabled(int box) {
    return "Prompt box " + std::to_string(box) + " is disabled: its source prompt is not in use.";
}
inline std::string promptBoxTakesAtMost(int box, int width) {
    return "Prompt box " + std::to_string(box) + " takes at most " + std::to_string(width) + " characters.";
}
inline std::string notAPromptBox(const std::string& value) { return "\"" + value + "\" is not a prompt box; use 0 to 65."; }
inline std::string notAContrast(const std::string& value, int lowest, int highest) {
    return "\"" + value + "\" is not a screen contrast; use a whole number from " + std::to_string(lowest) + " to " +
           std::to_string(highest) + ".";
}
inline std::string computedFromFrequency(const std::string& name) {
    return "\"" + name + "\" is computed from the frequency and cannot be set; set freq instead.";
}
inline constexpr char kChannelStepBands[] =
    "The channel step is chosen only in the bands \"130-180MHz\" and \"130-180MHz-GP(RoHS)\"; set band first.";
inline std::string notALegacyValue(const std::string& value) {
    return "\"" + value + "\" is not a value of legacy; use 0 or 1.";
}
inline std::string notOnThisSitesWindow(const std::string& name) {
    return "\"" + name + "\" is not on the window with this site's RdKeySwitchAlert setting.";
}
inline std::string oldFormatCannotBeSaved(std::size_t bytes) {
    return "The configuration holds " + std::to_string(bytes) +
           " bytes (read from an old-format pager) and cannot be saved as a table file. "
           "Open a table file or read the pager again first.";
}

// ---- Settings as text: `ql480 show`, `set` and `apply` ----
// A value a setting does not take; `use` says what it takes ("on or off").
inline std::string notAValueOf(const std::string& value, const std::string& what, const std::string& use) {
    return "\"" + value + "\" is not a value of " + what + "; use " + use + ".";
}
inline constexpr char kToneOnlyWithSetAlert[] =
    "The alert tone can be chosen only while \"Set Alert Disable\" is checked (menu.alert=on).";
inline constexpr char kZoomOnlyWithZoomInOut[] =
    "The zoom can be chosen only while \"Zoom In/Out Disable\" is checked (menu.zoom=on).";
inline std::string keptOnlyWhileSetDirectly(const std::string& name) {
    return "\"" + name + "\" is kept only while the synthesizer is set directly; here the step gives it (set freq).";
}
inline constexpr char kSourceSwitchesDisabled[] =
    "The source prompt switches are disabled while Source Prompt is \"Disable\" (set source=Forward or "
    "source=Backward first).";
// A value show cannot give, in its place.
inline std::string cannotBeShown(const std::string& why) { return "<cannot be shown: " + why + ">"; }
// show's label of the bytes.rest line, and the mark of a checksum that does not fit.
inline constexpr char kRestLabel[] = "every byte no line holds is the start-up configuration's";
inline constexpr char kChecksumMismatch[] = " (does not match the content)";
// Refusals of apply's lines.
inline std::string givenTwice(const std::string& name, int firstLine) {
    return "\"" + name + "\" is given twice; first on line " + std::to_string(firstLine) + ".";
}
inline std::string noSuchByte(const std::string& address, int lastAddress) {
    return "There is no byte " + address + " to set (the image ends at " + std::to_string(lastAddress) +
           "; the checksum is computed).";
}
inline std::string notAByte(const std::string& value) {
    return "\"" + value + "\" is not a byte; use two hexadecimal digits.";
}
inline std::string unknownSetting(const std::string& name) {
    return "Unknown setting \"" + name + "\" (`ql480 show FILE` lists the names).";
}
inline std::string computedLineDiffers(const std::string& name, const std::string& computed, const std::string& given) {
    return "\"" + name + "\" is computed from the other settings: they give \"" + computed + "\", not \"" + given +
           "\". Leave the line out or change the settings it follows from.";
}
inline constexpr char kExpectedNameValue[] = "Expected name = value.";
inline constexpr char kIncompleteQuotedValue[] = "The value in double quotes is not a complete JSON string.";
inline std::string notJson(const std::string& error, int line) {
    return "not JSON: " + error + " on line " + std::to_string(line) + ".";
}
inline constexpr char kExpectedShowJson[] =
    "Expected the JSON of `ql480 show --json`: an object with a \"settings\" array.";
inline std::string badJsonEntry(int number, const std::string& text) {
    return "entry " + std::to_string(number) + " of \"settings\": " + text +
           "\nExpected an object with the strings \"name\" and \"value\".";
}
// `byte` is the first byte that is no UTF-8.
inline std::string notUtf8(unsigned byte, int line) {
    const char* const hex = "0123456789ABCDEF";
    return std::string("is not UTF-8 text: byte 0x") + hex[(byte >> 4) & 0xF] + hex[byte & 0xF] + " on line " +
           std::to_string(line) + " is no UTF-8 (a Latin-1 or Windows-1252 file?). Save it as UTF-8 and apply it again.";
}
// The refused line or JSON entry of a settings input, `where` naming the input.
inline std::string settingsLineRefusal(int line, const std::string& text, const std::string& why) {
    return "line " + std::to_string(line) + ": " + text + "\n" + why;
}
inline std::string settingsInputRefusal(const std::string& where, bool json, int number, const std::string& text,
                                        const std::string& why) {
    return where + (json ? " entry " : " line ") + std::to_string(number) + ": " + text + "\n" + why;
}
inline constexpr char kStandardInput[] = "standard input";
inline std::string cannotReadInput(const std::string& where) { return "cannot read " + where; }

}  // namespace ql480::msg
