#pragma once
// Pager memory addresses the program interprets.

namespace ql480::addr {

// Areas
constexpr int kConfigBlock = 0x000;        // 256 bytes
constexpr int kSystemPrompts = 0x100;      // 31 records of 20 bytes
constexpr int kSecondBlock = 0x36C;        // 148 bytes
constexpr int kThirdBlock = 0x400;         // 320 bytes
constexpr int kSourcePrompts = 0x540;      // 32 records of 20 bytes, source codes 33..64
constexpr int kSourceUsed = 0x7C0;         // one byte per source code
constexpr int kTail = 0x7E0;               // 30 bytes carried unchanged
constexpr int kChecksumHigh = 0x7FE;
constexpr int kPromptRecordSize = 20;
constexpr int kSystemPromptCount = 31;
constexpr int kSourcePromptCount = 32;
constexpr int kFirstSourceCode = 33;

// Configuration block
constexpr int kSynthN = 0x05;              // 3 bytes
constexpr int kSynthR = 0x09;              // 3 bytes
constexpr int kSynthIncrement = 0x0C;      // 2 bytes
constexpr int kChannelSpacingKHz = 0x0E;
constexpr int kMailDropMemory = 0x1E;      // 14 bytes, 0.25 KB units
constexpr int kAlertTone = 0x2E;
constexpr int kMessageSwitches = 0x31;   // one message only, RD key switch alert
constexpr int kPriorityFlags = 0x32;       // 4 bytes
constexpr int kPagerSwitches = 0x36;     // frequency lock, password, beep, lamp
constexpr int kMailDropAlertEnable = 0x37; // 2 bytes
constexpr int kDisplaySwitches = 0x39;   // read time-out, duplicates, counter, lamp, low cell
constexpr int kTextLanguage = 0x3A;
constexpr int kPromptModes = 0x3B;       // power-up prompt, long message, date, paging, source prompts
constexpr int kLockoutAndZoom = 0x3C;    // sequential lockout, zoom, reminder
constexpr int kServiceAndKeys = 0x3D;    // out-of-service control, manual write, menu, RD key
constexpr int kPromptLanguage = 0x3E;
constexpr int kLogoFont = 0x3F;
constexpr int kCapcodes = 0x40;            // 8 records of 4 bytes
constexpr int kBaudCodes = 0x61;           // 3 bytes: polarity, baud rate and its codes
constexpr int kBaseFrequency = 0x64;       // 4 bytes, 100 Hz units
constexpr int kFrequency = 0x68;           // 4 bytes, 100 Hz units
constexpr int kPersonalMemory = 0x6C;
constexpr int kMenuSlots = 0x78;           // 7 bytes
constexpr int kContrast = 0x89;
constexpr int kBatteryLow = 0x8D;
constexpr int kBatteryMed = 0x8E;
constexpr int kBatteryHigh = 0x8F;
constexpr int kPersonalAlertLength = 0x90;
constexpr int kMailDropAlertLength = 0x91; // 15 bytes
constexpr int kFlashOnlyPrompt = 0xA0;     // prompt record

// Second block
constexpr int kMessageType = 0x370;        // 32 bytes
constexpr int kDisplayType = 0x390;        // 32 bytes
constexpr int kPassword = 0x3B0;           // 4 bytes, first digit at 0x3B3
constexpr int kHistoryPrompt1 = 0x3B8;
constexpr int kHistoryPrompt2 = 0x3CC;
constexpr int kProgrammedMarker = 0x3E0;   // 992
constexpr int kIdentity = 0x3E1;           // 14 characters
constexpr int kIdentityLength = 14;
constexpr int kModelLength = 5;

// Third block
constexpr int kBandwidth = 0x457;
constexpr int kFirmwareVersion = 0x459;    // 1113
constexpr int kChannelSpacingHundredths = 0x45A;
constexpr int kTextSwitches = 0x4A1;     // remove first two characters

}  // namespace ql480::addr
