#pragma once
// Every field of the QL480 image the program interprets, once: where it sits and how it is
// encoded. Rules, the command line's settings, the window's bindings and the descriptor texts
// of bound controls all reach the image through these.
#include "core/image/address_map.h"
#include "core/model/field.h"

namespace ql480::fields {

using model::Bit;
using model::BigEndian;
using model::Bits;
using model::BitRun;
using model::ByteRun;
using model::CodeList;
using model::IndexList;
using model::InvertedBit;
using model::UnpackedBcd;
using model::byteAt;

// ---- Synthesizer and frequency ----
inline constexpr BigEndian synthN{addr::kSynthN, 3};
inline constexpr BigEndian synthR{addr::kSynthR, 3};
inline constexpr BigEndian synthIncrement{addr::kSynthIncrement, 2};
inline constexpr Bits channelSpacingKHz = byteAt(addr::kChannelSpacingKHz);
inline constexpr Bits channelSpacingHundredths = byteAt(addr::kChannelSpacingHundredths);
inline constexpr BigEndian baseFrequency{addr::kBaseFrequency, 4};  // 100 Hz units
inline constexpr BigEndian frequency{addr::kFrequency, 4};          // 100 Hz units
// Set while the channel step is "Auto": the pager's own frequency change is locked.
inline constexpr Bit frequencyLocked{addr::kPagerSwitches, 0};
inline constexpr InvertedBit frequencyModification{addr::kPagerSwitches, 0};

// ---- Switches ----
inline constexpr InvertedBit oneMessageOnly{addr::kMessageSwitches, 4};
inline constexpr InvertedBit rdKeySwitchAlert{addr::kMessageSwitches, 7};
inline constexpr Bit passwordRequired{addr::kPagerSwitches, 1};
inline constexpr Bit passwordModification{addr::kPagerSwitches, 2};
inline constexpr Bit beepAndVibration{addr::kPagerSwitches, 3};
inline constexpr Bit discardErrorMessage{addr::kPagerSwitches, 5};
inline constexpr Bit airProgram{addr::kPagerSwitches, 6};
inline constexpr Bit pushKeyLamp{addr::kPagerSwitches, 7};
inline constexpr IndexList readTimeOut{{addr::kDisplaySwitches, 0, 2}, 4};
inline constexpr InvertedBit duplicateMessageDetect{addr::kDisplaySwitches, 3};
inline constexpr InvertedBit counterOut{addr::kDisplaySwitches, 4};
inline constexpr Bit directShowLamp{addr::kDisplaySwitches, 5};
inline constexpr Bit lowcellAlert{addr::kDisplaySwitches, 6};
inline constexpr Bit dispSourceAddress{addr::kDisplaySwitches, 7};
inline constexpr Bits powerUpPromptMode{addr::kPromptModes, 0, 2};  // 0 = no greeting, 2 = greeting shown
inline constexpr int kPowerUpGreetingShown = 2;
inline constexpr Bit longMessageControl{addr::kPromptModes, 2};
inline constexpr IndexList dateDisplay{{addr::kPromptModes, 3, 1}, 2};
inline constexpr IndexList pagingDisplay{{addr::kPromptModes, 4, 1}, 2};  // 0 = page count, 1 = direct
inline constexpr Bit sourcePromptsBackward{addr::kPromptModes, 5};
inline constexpr Bit sourcePromptsInUse{addr::kPromptModes, 6};
inline constexpr Bits lockoutTime{addr::kLockoutAndZoom, 0, 2};       // 30, 60, 120, 175 seconds
inline constexpr Bit lockout240Seconds{addr::kLockoutAndZoom, 2};
inline constexpr Bit lockoutEnabled{addr::kLockoutAndZoom, 3};
inline constexpr IndexList zoom{{addr::kLockoutAndZoom, 4, 1}, 2};     // 0 = zoom out, 1 = zoom in
inline constexpr IndexList reminderDuration{{addr::kLockoutAndZoom, 6, 2}, 4};
inline constexpr Bits outOfServiceTime{addr::kServiceAndKeys, 1, 2};   // 1, 2, 5, 10 minutes
inline constexpr Bit outOfServiceEnabled{addr::kServiceAndKeys, 3};
inline constexpr InvertedBit manualWrite{addr::kServiceAndKeys, 4};
inline constexpr Bit menuItemDisabled{addr::kServiceAndKeys, 5};
inline constexpr Bit rdKeyPagerOff{addr::kServiceAndKeys, 6};
inline constexpr Bit rdKeyDelete{addr::kServiceAndKeys, 7};
inline constexpr IndexList bandwidth{{addr::kBandwidth, 6, 1}, 2};     // "WB", "NB"
inline constexpr InvertedBit removeFirstTwoChars{addr::kTextSwitches, 3};

// ---- Capcodes and function bits (capcode i 0..7, function bit f 0..3) ----
inline constexpr model::PackedCapcode capcode(int i) { return {addr::kCapcodes + 4 * i}; }
inline constexpr Bit capcodeOn(int i) { return Bit{addr::kCapcodes + 4 * i, 0}; }
inline constexpr Bits displayType(int i, int f) { return byteAt(addr::kDisplayType + 4 * i + f); }
inline constexpr Bits messageType(int i, int f) { return byteAt(addr::kMessageType + 4 * i + f); }
inline constexpr Bit priority(int i, int f) { return Bit{addr::kPriorityFlags + i / 2, 4 * (i % 2) + f}; }
inline constexpr int kGroupMessageType = 0xFF;

// ---- Baud rate: the selector's item and the three codes that follow it ----
inline constexpr IndexList polarity{{addr::kBaudCodes, 2, 1}, 2};
inline constexpr IndexList baudRate{{addr::kBaudCodes, 3, 2}, 3};      // 512, 1200, 2400 bps
inline constexpr CodeList<3> baudCode{{addr::kBaudCodes, 0, 2}, {1, 2, 3}};
inline constexpr CodeList<3> baudByte{byteAt(addr::kBaudCodes + 1), {0x01, 0x41, 0xF3}};
inline constexpr CodeList<3> baudHighCode{{addr::kBaudCodes + 2, 6, 2}, {0, 2, 1}};

// ---- Alerts, memory, battery, menu, tone, contrast ----
inline constexpr CodeList<5> personalAlertLength{byteAt(addr::kPersonalAlertLength), {2, 8, 16, 32, 0}};
inline constexpr BitRun mailDropAlertEnabled{addr::kMailDropAlertEnable};  // mail drop 0..14
// The length of an enabled mail drop: beep, 1 second, 16 seconds.
inline constexpr CodeList<3> mailDropAlertLength(int m) {
    return CodeList<3>{byteAt(addr::kMailDropAlertLength + m), {0, 1, 16}};
}
inline constexpr Bits personalMemory = byteAt(addr::kPersonalMemory);   // 0.25 KB units
inline constexpr ByteRun mailDropMemory{addr::kMailDropMemory, 1};      // mail drops 1..14
inline constexpr CodeList<13> batteryLevel(int level) {                 // 0 = Low, 1 = Med, 2 = High
    return CodeList<13>{byteAt(addr::kBatteryLow + level),
                        {149, 144, 139, 134, 131, 127, 121, 116, 112, 108, 102, 99, 94}};
}
inline constexpr ByteRun menuSlots{addr::kMenuSlots, 1};               // 7 slots
inline constexpr CodeList<5> alertTone{byteAt(addr::kAlertTone), {1, 2, 3, 4, 32}};
inline constexpr Bits contrast = byteAt(addr::kContrast);
inline constexpr UnpackedBcd password{addr::kPassword, 4};

// ---- Language and logo ----
inline constexpr Bits textLanguage{addr::kTextLanguage, 0, 4};
// Codes below the first item's read as the first item too (0 and 1 are English).
inline constexpr CodeList<6> promptLanguage{{addr::kPromptLanguage, 0, 4}, {2, 5, 6, 8, 11, 15}, 2};
inline constexpr CodeList<7> logo{{addr::kLogoFont, 0, 4}, {0, 2, 5, 6, 8, 11, 15}, 1};

// ---- Source prompts: one byte per source code ----
inline constexpr ByteRun sourceUsed{addr::kSourceUsed, 1};

}  // namespace ql480::fields
