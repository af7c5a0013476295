#include "core/editor/options.h"

#include <algorithm>
#include <cstdio>

#include "core/image/address_map.h"
#include "core/editor/numeric.h"

namespace ql480 {

namespace {

bool validCapcodeBit(int capcode, int bit) { return capcode >= 0 && capcode < 8 && bit >= 0 && bit < 4; }

int displayAddress(int capcode, int bit) { return addr::kDisplayType + 4 * capcode + bit; }
int typeAddress(int capcode, int bit) { return addr::kMessageType + 4 * capcode + bit; }
int priorityAddress(int capcode) { return addr::kPriorityFlags + capcode / 2; }
int priorityBit(int capcode, int bit) { return 4 * (capcode % 2) + bit; }

int mailEnableAddress(int m) { return addr::kMailDropAlertEnable + m / 8; }

std::string twoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

Outcome noItem(const char* what) { return Outcome::refused(std::string("There is no such ") + what + " item."); }

}  // namespace

// ---- Function bits ----

std::string read_Disp(const PagerImage& image, int capcode) {
    static const char kLetters[] = "NPAIT";
    std::string s;
    for (int f = 0; f < 4; ++f) {
        const int v = image[displayAddress(capcode, f)];
        s.push_back(v <= 4 ? kLetters[v] : '-');
    }
    return s;
}

std::string read_Type(const PagerImage& image, int capcode) {
    std::string s;
    for (int f = 0; f < 4; ++f) {
        const int v = image[typeAddress(capcode, f)];
        if (v == 0) {
            s += "P";
        } else if (v == 0xFF) {
            s += "G";
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%X", v);
            s += buf;
        }
    }
    return s;
}

std::string read_Pri(const PagerImage& image, int capcode) {
    std::string s;
    for (int f = 0; f < 4; ++f)
        s.push_back(image.getField(priorityAddress(capcode), priorityBit(capcode, f), 1) ? 'v' : '-');
    return s;
}

const std::array<std::string, 6>& displayItems() {
    static const std::array<std::string, 6> items = {"STD Numeric", "PRC Numeric", "Alpha",
                                                     "Ideo",        "Tone Only",   "Disable"};
    return items;
}

const std::array<std::string, 17>& typeItems() {
    static const std::array<std::string, 17> items = [] {
        std::array<std::string, 17> a;
        a[0] = "Personal";
        for (int i = 1; i <= 15; ++i) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "Mail Drop %X", i);
            a[static_cast<std::size_t>(i)] = buf;
        }
        a[16] = "Group";
        return a;
    }();
    return items;
}

const std::array<std::string, 4>& priorityItems() {
    static const std::array<std::string, 4> items = {"Fun. Bit A", "Fun. Bit B", "Fun. Bit C", "Fun. Bit D"};
    return items;
}

FunctionBitView loadFunctionBits(const PagerImage& image, int capcode) {
    FunctionBitView v;
    v.caption = "#" + std::to_string(capcode + 1);
    for (int f = 0; f < 4; ++f) {
        const int d = image[displayAddress(capcode, f)];
        v.disp[static_cast<std::size_t>(f)] = d < 6 ? d : -1;
        const int t = image[typeAddress(capcode, f)];
        v.type[static_cast<std::size_t>(f)] = t == 0xFF ? 16 : (t < 16 ? t : -1);
        v.pri[static_cast<std::size_t>(f)] = image.getField(priorityAddress(capcode), priorityBit(capcode, f), 1) != 0;
    }
    return v;
}

Outcome setFunctionBitDisplay(PagerImage& image, int capcode, int bit, int listIndex) {
    if (!validCapcodeBit(capcode, bit) || listIndex < 0 || listIndex >= 6) return noItem("display");
    image[displayAddress(capcode, bit)] = static_cast<std::uint8_t>(listIndex);
    return Outcome::done();
}

Outcome setFunctionBitAlertType(PagerImage& image, int capcode, int bit, int listIndex) {
    if (!validCapcodeBit(capcode, bit) || listIndex < 0 || listIndex >= 17) return noItem("message type");
    image[typeAddress(capcode, bit)] = static_cast<std::uint8_t>(listIndex == 16 ? 0xFF : listIndex);
    return Outcome::done();
}

Outcome setFunctionBitPriority(PagerImage& image, int capcode, int bit, bool checked) {
    if (!validCapcodeBit(capcode, bit)) return noItem("priority");
    image.setField(priorityAddress(capcode), priorityBit(capcode, bit), checked ? 1 : 0, 1);
    return Outcome::done();
}

// ---- Alert lengths and memory ----

AlertStatus read_Alert(const PagerImage& image) {
    AlertStatus s;
    switch (image[addr::kPersonalAlertLength]) {
        case 2: s.length[0] = "02"; break;
        case 8: s.length[0] = "08"; break;
        case 16: s.length[0] = "16"; break;
        case 32: s.length[0] = "32"; break;
        case 0: s.length[0] = "CT"; break;
        default: break;
    }
    for (int m = 0; m < 15; ++m) {
        auto& out = s.length[static_cast<std::size_t>(m + 1)];
        if (image.getField(mailEnableAddress(m), m % 8, 1) == 0) {
            out = "--";
            continue;
        }
        switch (image[addr::kMailDropAlertLength + m]) {
            case 0: out = "BP"; break;
            case 1: out = "01"; break;
            case 16: out = "16"; break;
            default: break;
        }
    }
    // Quarter kilobytes to whole kilobytes, a half going up.
    s.memory[0] = twoDigits((image[addr::kPersonalMemory] + 2) / 4);
    for (int d = 0; d < 14; ++d)
        s.memory[static_cast<std::size_t>(d + 1)] = twoDigits((image[addr::kMailDropMemory + d] + 2) / 4);
    return s;
}

const std::array<std::string, 5>& personalAlertItems() {
    static const std::array<std::string, 5> items = {"2 sec", "8 sec", "16 sec", "32 sec", "continuos"};
    return items;
}

const std::array<std::string, 4>& mailAlertItems() {
    static const std::array<std::string, 4> items = {"Disable", "Beep", "1 sec", "16 sec"};
    return items;
}

AlertDialogView loadAlertDialog(const PagerImage& image) {
    AlertDialogView v;
    switch (image[addr::kPersonalAlertLength]) {
        case 2: v.personal = 0; break;
        case 8: v.personal = 1; break;
        case 16: v.personal = 2; break;
        case 32: v.personal = 3; break;
        case 0: v.personal = 4; break;
        default: break;
    }
    for (int m = 0; m < 15; ++m) {
        auto& out = v.mail[static_cast<std::size_t>(m)];
        if (image.getField(mailEnableAddress(m), m % 8, 1) == 0) {
            out = 0;
            continue;
        }
        switch (image[addr::kMailDropAlertLength + m]) {
            case 0: out = 1; break;
            case 1: out = 2; break;
            case 16: out = 3; break;
            default: break;
        }
    }
    return v;
}

Outcome setPersonalAlertLength(PagerImage& image, int listIndex) {
    static constexpr int kSeconds[5] = {2, 8, 16, 32, 0};
    if (listIndex < 0 || listIndex >= 5) return noItem("alert length");
    image[addr::kPersonalAlertLength] = static_cast<std::uint8_t>(kSeconds[listIndex]);
    return Outcome::done();
}

Outcome setMailDropAlert(PagerImage& image, int mailDrop, int listIndex) {
    static constexpr int kLength[4] = {0, 0, 1, 16};
    if (mailDrop < 0 || mailDrop >= 15 || listIndex < 0 || listIndex >= 4) return noItem("mail drop alert");
    if (listIndex == 0) {
        image.setField(mailEnableAddress(mailDrop), mailDrop % 8, 0, 1);
    } else {
        image.setField(mailEnableAddress(mailDrop), mailDrop % 8, 1, 1);
        image[addr::kMailDropAlertLength + mailDrop] = static_cast<std::uint8_t>(kLength[listIndex]);
    }
    return Outcome::done();
}

// ---- Battery gauge ----

const std::array<std::string, 13>& batteryItems() {
    static const std::array<std::string, 13> items = {"1.58V", "1.53V", "1.48V", "1.43V", "1.39V",
                                                      "1.35V", "1.29V", "1.23V", "1.19V", "1.14V",
                                                      "1.09V", "1.05V", "1.00V"};
    return items;
}

const std::array<int, 13>& batteryItemData() {
    static const std::array<int, 13> data = {149, 144, 139, 134, 131, 127, 121, 116, 112, 108, 102, 99, 94};
    return data;
}

std::optional<int> read_BatLev(const PagerImage& image, int level) {
    if (level < 0 || level > 2) return std::nullopt;
    const int v = image[addr::kBatteryLow + level];
    const auto& data = batteryItemData();
    for (std::size_t i = 0; i < data.size(); ++i)
        if (data[i] == v) return static_cast<int>(i);
    return std::nullopt;
}

Outcome cboBatLev_Click(PagerImage& image, int level, int listIndex) {
    if (level < 0 || level > 2 || listIndex < 0 || listIndex >= 13) return noItem("battery level");
    image[addr::kBatteryLow + level] = static_cast<std::uint8_t>(batteryItemData()[static_cast<std::size_t>(listIndex)]);
    if (image[addr::kBatteryLow] >= image[addr::kBatteryMed] || image[addr::kBatteryMed] >= image[addr::kBatteryHigh])
        return Outcome{true, "Waring ! You must let ( Level-High > Level-Med > Level-Low ).", Icon::Critical};
    return Outcome::done();
}

// ---- Pager menu, tone, zoom ----

const std::array<std::string, 7>& menuItems() {
    static const std::array<std::string, 7> items = {"Zoom In/Out Disable", "Set Scroll Disable", "Set Time Disable",
                                                     "Set Alarm Disable",   "Auto Sleep Disable", "Power Off Disable",
                                                     "Set Alert Disable"};
    return items;
}

std::optional<std::array<bool, 7>> read_Menu(const PagerImage& image) {
    std::array<bool, 7> disabled;
    disabled.fill(true);
    for (int s = 0; s < 7; ++s) {
        const int b = image[addr::kMenuSlots + s];
        if (b == 0x20) continue;
        if (b < 7 || b > 13) return std::nullopt;
        disabled[static_cast<std::size_t>(b - 7)] = false;
    }
    return disabled;
}

MenuResult chkMenu_Click(PagerImage& image, const std::array<bool, 7>& disabled) {
    int p = 6;
    for (int j = 6; j >= 0; --j) {
        if (!disabled[static_cast<std::size_t>(j)]) {
            image[addr::kMenuSlots + p] = static_cast<std::uint8_t>(j + 7);
            --p;
        }
    }
    image.setField(addr::kOptions3D, 5, p >= 0 ? 1 : 0, 1);
    for (int s = 0; s <= p; ++s) image[addr::kMenuSlots + s] = 0x20;
    MenuResult r;
    r.toneVisible = disabled[6];
    if (!r.toneVisible) cboTone_Click(image, 0);
    r.zoomVisible = disabled[0];
    return r;
}

std::optional<MenuResult> chkMenu_Click(ProgramState& state, const std::array<bool, 7>& disabled) {
    if (state.suppressEvents) return std::nullopt;
    return chkMenu_Click(state.image, disabled);
}

const std::array<std::string, 5>& toneItems() {
    static const std::array<std::string, 5> items = {"Tone 1", "Tone 2", "Tone 3", "Tone 4", "Vibration"};
    return items;
}

const std::array<int, 5>& toneItemData() {
    static const std::array<int, 5> data = {1, 2, 3, 4, 32};
    return data;
}

const std::array<std::string, 2>& zoomItems() {
    static const std::array<std::string, 2> items = {"Zoom Out", "Zoom In"};
    return items;
}

Outcome cboTone_Click(PagerImage& image, int listIndex) {
    if (listIndex < 0 || listIndex >= 5) return noItem("tone");
    image[addr::kAlertTone] = static_cast<std::uint8_t>(toneItemData()[static_cast<std::size_t>(listIndex)]);
    return Outcome::done();
}

Outcome cboZoom_Click(PagerImage& image, int listIndex) {
    if (listIndex < 0 || listIndex >= 2) return noItem("zoom");
    image.setField(addr::kOptions3C, 4, listIndex, 1);
    return Outcome::done();
}

std::optional<int> read_Tone(const PagerImage& image) {
    const int v = image[addr::kAlertTone];
    const auto& data = toneItemData();
    for (std::size_t i = 0; i < data.size(); ++i)
        if (data[i] == v) return static_cast<int>(i);
    return std::nullopt;
}

int read_Zoom(const PagerImage& image) { return image.getField(addr::kOptions3C, 4, 1); }

// ---- Sequential lockout and out-of-service control ----

const std::array<std::string, 6>& slcItems() {
    static const std::array<std::string, 6> items = {"Disable",     "30 seconds",  "60 seconds",
                                                     "120 seconds", "175 seconds", "240 seconds"};
    return items;
}

const std::array<std::string, 5>& orcItems() {
    static const std::array<std::string, 5> items = {"Disable", "1 min", "2 min", "5 min", "10 min"};
    return items;
}

int read_SLC(const PagerImage& image) {
    if (image.getField(addr::kOptions3C, 2, 1)) return 5;
    if (image.getField(addr::kOptions3C, 3, 1)) return image.getField(addr::kOptions3C, 0, 2) + 1;
    return 0;
}

int read_ORC(const PagerImage& image) {
    if (image.getField(addr::kOptions3D, 3, 1)) return image.getField(addr::kOptions3D, 1, 2) + 1;
    return 0;
}

Outcome cboSLC_Click(PagerImage& image, int listIndex) {
    if (listIndex < 0 || listIndex >= 6) return noItem("sequential lockout");
    if (listIndex == 5) {
        image.setField(addr::kOptions3C, 2, 1, 1);
        image.setField(addr::kOptions3C, 3, 1, 1);
    } else if (listIndex >= 1) {
        image.setField(addr::kOptions3C, 2, 0, 1);
        image.setField(addr::kOptions3C, 3, 1, 1);
        image.setField(addr::kOptions3C, 0, listIndex - 1, 2);
    } else {
        image.setField(addr::kOptions3C, 2, 0, 1);
        image.setField(addr::kOptions3C, 3, 0, 1);
    }
    return Outcome::done();
}

Outcome cboORC_Click(PagerImage& image, int listIndex) {
    if (listIndex < 0 || listIndex >= 5) return noItem("out-of-service control");
    if (listIndex == 0) {
        image.setField(addr::kOptions3D, 3, 0, 1);
    } else {
        image.setField(addr::kOptions3D, 3, 1, 1);
        image.setField(addr::kOptions3D, 1, listIndex - 1, 2);
    }
    return Outcome::done();
}

// ---- Pager password ----

std::string read_pass(const PagerImage& image) {
    std::string s;
    for (int a = addr::kPassword + 3; a >= addr::kPassword; --a) s += std::to_string(image[a]);
    return s;
}

Outcome txtPass_KeyUp(PagerImage& image, std::string_view text) {
    if (text.empty()) return Outcome::done();
    constexpr const char* kNotNumber = "Please insert a decimal numeric!";
    const auto value = numericValue(text);
    if (!value) return Outcome::refused(kNotNumber);
    if (text.size() > 4 || *value > 9999 || *value < 0)
        return Outcome::refused("Please insert a number between 0000 to 9999");
    std::string_view t = text;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    // Only digits become password digits; a sign or a decimal point would otherwise be
    // dropped silently by the hexadecimal reading and store a different password.
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return Outcome::refused(kNotNumber);
    // Read as hexadecimal: each typed digit is one four-bit group, right-aligned.
    unsigned h = 0;
    for (char c : t) h = h * 16 + static_cast<unsigned>(c - '0');
    image[addr::kPassword + 3] = static_cast<std::uint8_t>((h >> 12) & 0xF);
    image[addr::kPassword + 2] = static_cast<std::uint8_t>((h >> 8) & 0xF);
    image[addr::kPassword + 1] = static_cast<std::uint8_t>((h >> 4) & 0xF);
    image[addr::kPassword + 0] = static_cast<std::uint8_t>(h & 0xF);
    return Outcome::done();
}

// ---- Screen contrast ----

int contrastGreyChanged(int value) { return std::clamp(80 - 10 * value, 0, 255); }
int contrastGreyRefresh(int value) { return std::clamp(5 * value, 0, 255); }
std::string lblValueText(int value) { return std::to_string(value); }

int Slider1_Changed(PagerImage& image, int value) {
    image[addr::kContrast] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    return contrastGreyChanged(value);
}

}  // namespace ql480
