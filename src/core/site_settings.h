#pragma once
// Per-installation settings. The window reads them from an INI file beside the program;
// the defaults here apply when it is absent.
#include <string>

namespace ql480 {

struct SiteSettings {
    std::string companyName = "Kestrovane";  // a different name loads "background.gif"
    std::string powerUpText = "KESTROVANE";  // greeting stored in the power-up prompt
    bool rdKeySwitchAlert = true;            // RD key box bound to 0x31 bit 7 (else 0x3D bit 6)
    std::string defaultChannelStep = "5KHz"; // or "6.25KHz"
    bool ignoreFileCheck = false;            // skip size and checksum tests on Open
    std::string extraPorts;                  // colon-separated device paths counted as adapters
    std::string productionLog;               // CSV appended on every Write; empty = off
    std::string productionJournal;           // ProductionLedger (old name ProductionJournal): the series' capcode ledger; empty = off
    std::string traceFile;                   // link byte trace; empty = off
    int readRequestPauseMs = 300;            // pause after each read request; the board needs it
    std::string boardKind;                   // "serial" or "parallel"; empty = the build's default kind
};

}  // namespace ql480
