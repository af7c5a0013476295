/*
 * Builds the built-in default pager image out of five areas placed at their pager addresses. Each
 * area is built once, on first use, into a function-local static and handed out by reference. The
 * config and second blocks are written into a 0xFF-filled scratch image through the typed fields,
 * using absolute addresses, and then cut out. Prompt records come from UTF-8 tables converted to
 * one-byte codes by putRecord. systemPromptSet, flashOnlyRecord and historyPair pick a language's
 * records and fall back to the English ones.
 */
#include "core/image/default_images.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/image/address_map.h"
#include "core/model/fields.h"

namespace ql480 {

namespace {

// Fill for every byte no builder writes, including the tail and the checksum bytes of the default
// image.
constexpr std::uint8_t kUnused = 0xFF;  // bytes the program carries but never interprets
// A 20-byte record keeps 18 bytes for text after its attribute byte and its length byte.
constexpr int kTextBytes = addr::kPromptRecordSize - 2;

// The table texts are written in UTF-8 here for readability; the image holds one
// Western European code per character, which for these letters equals the code point.
std::string toImageText(std::string_view utf8) {
    // ASCII bytes are copied as they are, and a two-byte UTF-8 sequence becomes its code point as
    // one byte. For "ü" (C3 BC) that is (0x03 << 6) | 0x3C = 0xFC. Longer sequences, and a lead
    // byte at the end of the text, throw.
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            const auto c2 = static_cast<unsigned char>(utf8[++i]);
            const unsigned cp = ((c & 0x1Fu) << 6) | (c2 & 0x3Fu);
            // Code points below 0xA0 are refused as well, which also rules out two-byte encodings
            // of ASCII.
            if (cp < 0xA0 || cp > 0xFF) throw std::logic_error("prompt table text outside the code page");
            out.push_back(static_cast<char>(cp));
        } else {
            throw std::logic_error("prompt table text outside the code page");
        }
    }
    return out;
}

// One PromptRecord: attribute byte, length, text, then the filler (blank unless given).
void putRecord(Bytes& table, int offset, std::uint8_t attribute, std::string_view text,
               std::string_view filler = {}) {
    const std::string t = toImageText(text);
    const std::string f = toImageText(filler);
    // Sizes are measured after conversion, so "ü" counts as one byte. Text plus filler may fill
    // all 18 bytes: "MOVER A MEMO" (12) plus "BRETA " (6) fits exactly.
    if (static_cast<int>(t.size() + f.size()) > kTextBytes) throw std::logic_error("prompt record too long");
    auto at = table.begin() + offset;
    at[0] = attribute;
    // The length byte counts only the text; the filler follows it in the record but is not
    // counted.
    at[1] = static_cast<std::uint8_t>(t.size());
    // The whole text area is blanked first, so whatever the text and filler leave over stays 0x20.
    std::fill(at + 2, at + addr::kPromptRecordSize, std::uint8_t{0x20});
    std::copy(t.begin(), t.end(), at + 2);
    std::copy(f.begin(), f.end(), at + 2 + static_cast<std::ptrdiff_t>(t.size()));
}

// One table row: attribute byte, counted text, and uncounted filler that is stored right after the
// text.
struct PromptRow {
    std::uint8_t attribute;
    const char* text;
    const char* filler;
};

using PromptSetRows = PromptRow[addr::kSystemPromptCount];

Bytes buildPromptSet(const PromptSetRows& rows) {
    // 31 records of 20 bytes make 620 bytes, which run from 0x100 up to the second block at 0x36C.
    Bytes set(addr::kSystemPromptCount * addr::kPromptRecordSize, 0x20);
    for (int k = 0; k < addr::kSystemPromptCount; ++k)
        putRecord(set, k * addr::kPromptRecordSize, rows[k].attribute, rows[k].text, rows[k].filler);
    return set;
}

// Row k becomes the record at 0x100 + 20 × k, so the four language tables must keep the same row
// order.
const PromptSetRows kEnglishRows = {
    {0x05, "KESTROVANE  ", ""},
    {0x06, "NO PAGES", ""},
    {0x49, "ESCAPE", ""},
    {0x45, "MESSAGE LOCK", ""},
    {0x44, "MESSAGE UNLOCK", ""},
    {0x44, "MESSAGE DELETE", ""},
    {0x46, "DELETE ALL", ""},
    {0x45, "MOVE TO MEMO", ""},
    {0x46, "SET SCROLL", ""},
    {0x47, "SET TIME", ""},
    {0x46, "SET ALARM", ""},
    {0x46, "SET ALERT", ""},
    {0x46, "PAGER OFF", ""},
    {0x00, "TONE ONLY", ""},
    {0x43, "SLEEP", ""},
    {0x43, "SILENT", ""},
    {0x45, "PAGER OFF ?", ""},
    {0x44, "MESSAGE DELETE ?", ""},
    {0x46, "DELETE ALL ?", ""},
    {0x22, "TIME SET", ""},
    {0x22, "ALARM SET", ""},
    {0x22, "SCROLL SET", ""},
    {0x44, "AUTO SLEEP SET", ""},
    {0x27, "START    END", ""},
    {0x46, "MESSAGE AREA", ""},
    {0x45, "MAIL DROP AREA", ""},
    {0x43, "SILENT THEN BEEP", ""},
    {0x48, "ZOOM IN", ""},
    {0x47, "ZOOM OUT", ""},
    {0x47, "CHIRP ON", ""},
    {0x46, "CHIRP OFF", ""},
};

// Spanish set. Rows with filler place that text after the counted text within the same 18 bytes.
const PromptSetRows kSpanishRows = {
    {0x05, "KESTROVANE", ""},
    {0x05, "SIN MESAJES", ""},
    {0x42, "ARRIBA PARA SALIR", ""},
    {0x42, "BLOQUEAR MENSAJE", ""},
    {0x42, "DESBLOQ. MENSAJE", ""},
    {0x47, "BORRAR", ""},
    {0x44, "BORRAR TODOS", ""},
    {0x44, "MOVER A MEMO", "BRETA "},
    {0x42, "ROLLO DE MENSAJE", ""},
    {0x44, "AJUSTAR HORA", ""},
    {0x43, "AJUSTAR ALARMA", ""},
    {0x42, "ALERTA SILENCIOSA", ""},
    {0x47, "APAGAR", ""},
    {0x06, "SOLO TONO", ""},
    {0x44, "DORMIDA", ""},
    {0x44, "SILENCIOSA", ""},
    {0x46, "APAGAR ?", ""},
    {0x46, "BORRAR ?", ""},
    {0x44, "BORRAR TODOS", " ?    "},
    {0x04, "AJUSTAR HORA", ""},
    {0x03, "AJUSTAR ALARMA", ""},
    {0x02, "ROLLO DE MENSAJE", ""},
    {0x44, "AUTO DORMIDA", ""},
    {0x04, "ON      OFF", ""},
    {0x44, "MENSAJE AREA", ""},
    {0x43, "MAIL DROP AREA", ""},
    {0x44, "SILEN.-TONO", ""},
    {0x47, "ZOOM IN", ""},
    {0x46, "ZOOM OUT", ""},
    {0x46, "TIMBRE ON", ""},
    {0x45, "TIMBRE OFF", ""},
};

// French set. "ZONE BOITE LETTRES" uses all 18 text bytes, so it has no room for filler.
const PromptSetRows kFrenchRows = {
    {0x05, "KESTROVANE", ""},
    {0x03, "PAS DE MESSAGE", ""},
    {0x42, "MONTER OU SORTIR", "R "},
    {0x44, "VERROUILLAGE", "SAJE  "},
    {0x43, "DEVERROUILLAGE", "JE  "},
    {0x45, "EFFACEMENT", ""},
    {0x44, "EFFACER TOUT", ""},
    {0x44, "DEP > MEMOIRE", "RETA "},
    {0x43, "Reg.DEFILEMENT", "JE  "},
    {0x46, "Reg.HEURE", "ERA      "},
    {0x45, "Reg.ALARME", "ARMA    "},
    {0x45, "Reg.ALERTE", "ENCIOSA "},
    {0x45, "ARRET PAGER", ""},
    {0x05, "TON UNIQUEMENT", ""},
    {0x44, "MISE EN VEILLE", ""},
    {0x44, "SILENCIEUX", ""},
    {0x44, "ARRET PAGER ?", ""},
    {0x44, "EFFACEMENT ?", ""},
    {0x43, "EFFACER TOUT ?", ""},
    {0x06, "Reg.HEURE", "ORA      "},
    {0x05, "Reg.ALARME", "ARMA    "},
    {0x03, "Reg.DEFILEMENT", "JE  "},
    {0x45, "REG.VEILLE", "DA      "},
    {0x04, "DEPART  FIN", ""},
    {0x42, "ZONE DE MESSAGES", ""},
    {0x41, "ZONE BOITE LETTRES", ""},
    {0x43, "SILENCIEUX ET BEEP", ""},
    {0x46, "LOUPE+", "UI          "},
    {0x46, "LOUPE-", "ON          "},
    {0x42, "AVEC MODE DISCRET", ""},
    {0x42, "SANS MODE DISCRET", ""},
};

// German set. Its non-ASCII letters go through toImageText and take one byte each.
const PromptSetRows kGermanRows = {
    {0x05, "KESTROVANE  ", ""},
    {0x03, "Keine Nachricht", ""},
    {0x45, "Menü/zurück", ""},
    {0x42, "Nachricht sichern", ""},
    {0x42, "Nachr. freigeben", ""},
    {0x42, "Nachricht löschen", ""},
    {0x44, "Alle löschen", ""},
    {0x42, "Als Notiz sichern", ""},
    {0x45, "Scrollrate", ""},
    {0x45, "Uhr stellen", ""},
    {0x43, "Wecker stellen", ""},
    {0x43, "Alarmart wählen", ""},
    {0x46, "Pager aus", ""},
    {0x00, "Nur Ton", "LY         "},
    {0x43, "Stiller Alarm", ""},
    {0x43, "Vibration", ""},
    {0x45, "Pager aus ?", ""},
    {0x46, "Löschen ?", "ELETE ?  "},
    {0x43, "Alle löschen ?", ""},
    {0x25, "Uhr stellen", ""},
    {0x23, "Wecker stellen", ""},
    {0x25, "Scrollrate", ""},
    {0x42, "Automat. Aussch.", ""},
    {0x27, "Start    Ende", ""},
    {0x43, "Private Nachr.", ""},
    {0x43, "Öffentl. Nachr.", ""},
    {0x43, "Vibr., dann Ton", "P  "},
    {0x45, "Vergrößern", ""},
    {0x45, "Verkleinern", ""},
    {0x44, "Kurz-Piep ein", ""},
    {0x44, "Kurz-Piep aus", ""},
};

Bytes buildRecord(std::uint8_t attribute, std::string_view text, std::string_view filler = {}) {
    // A single record, blank-filled before putRecord writes it.
    Bytes r(addr::kPromptRecordSize, 0x20);
    putRecord(r, 0, attribute, text, filler);
    return r;
}

Bytes buildHistoryPair(std::uint8_t a1, std::string_view t1, std::string_view f1, std::uint8_t a2,
                       std::string_view t2, std::string_view f2) {
    // Two consecutive records in 40 bytes. Copied to 0x3B8, the second one starts at 0x3B8 + 20 =
    // 0x3CC, the second history prompt address.
    Bytes r(2 * addr::kPromptRecordSize, 0x20);
    putRecord(r, 0, a1, t1, f1);
    putRecord(r, addr::kPromptRecordSize, a2, t2, f2);
    return r;
}

// Shared by the config block and by flashOnlyRecord's fallback, so both use the same bytes.
const Bytes& englishFlashOnly() {
    static const Bytes r = buildRecord(0x43, "FLASH ONLY");
    return r;
}

const Bytes& englishHistory() {
    static const Bytes r = buildHistoryPair(0x46, "SET HISTORY", "", 0x24, "HISTORY SET", "");
    return r;
}

// The built-in areas are written at the pager's own addresses into a scratch image, through the
// typed fields where a field holds the value. This is the area from `first` to the image's end.
Bytes areaOf(const PagerImage& image, int first) {
    return Bytes(image.bytes().begin() + first, image.bytes().end());
}

// Whole bytes no single field reads: switch bytes with bits the program leaves alone, and the
// bytes around the fields of a record.
void putBytes(PagerImage& image, int address, std::initializer_list<std::uint8_t> values) {
    // Writes the listed values to consecutive addresses through the one-byte field, starting at
    // `address`.
    for (std::uint8_t v : values) fields::byteAt(address++).set(image, v);
}

Bytes buildConfigBlock() {
    // Scratch image of exactly the 256-byte config block, so its bytes are the finished area.
    PagerImage im(Bytes(256, kUnused));
    putBytes(im, 0x00, {0xFF, 0xFF, 0xFF, 0xFF, 0x00});
    fields::synthN.set(im, 0x00B4A0);
    fields::synthR.set(im, 0x002801);
    fields::synthIncrement.set(im, 0x0002);
    fields::channelSpacingKHz.set(im, 5);
    for (int m = 0; m < 14; ++m) fields::mailDropMemory.at(m).set(im, 60);
    fields::alertTone.setItem(im, 0);  // "Tone 1"
    putBytes(im, addr::kMessageSwitches, {0xFF});
    for (int i = 0; i < 8; ++i)
        for (int f = 0; f < 4; ++f) fields::priority(i, f).set(im, false);
    putBytes(im, addr::kPagerSwitches, {0x06});         // password required and modification
    putBytes(im, addr::kMailDropAlertEnable, {0, 0});  // every mail drop alert off
    putBytes(im, addr::kDisplaySwitches, {0x41});
    putBytes(im, addr::kTextLanguage, {0x42});
    putBytes(im, addr::kPromptModes, {0x0E});
    putBytes(im, addr::kLockoutAndZoom, {0x40});
    putBytes(im, addr::kServiceAndKeys, {0x0C});
    putBytes(im, addr::kPromptLanguage, {0x52});
    putBytes(im, addr::kLogoFont, {0x00});
    // Capcode 1 = 1234567 enabled; capcodes 2..8 = 1234560..1234566 disabled. Each record
    // starts 0x60 and keeps its number in bits 5..7 of its second byte.
    for (int i = 0; i < 8; ++i) {
        putBytes(im, fields::capcode(i).address, {0x60, static_cast<std::uint8_t>(i << 5)});
        // Record 0 gets 1234567. Records i = 1..7 get 1234559 + i, which is 1234560 to 1234566.
        fields::capcode(i).set(im, i == 0 ? 1234567 : 1234559 + i);
        fields::capcodeOn(i).set(im, i == 0);
    }
    putBytes(im, addr::kBaudCodes, {0x2A, 0x41, 0xA9});  // 1200 bps
    fields::baseFrequency.set(im, 1370000);
    fields::frequency.set(im, 1530000);
    fields::personalMemory.set(im, 120);
    for (int slot = 0; slot < 7; ++slot) fields::menuSlots.at(slot).set(im, 7 + slot);  // every item enabled
    fields::contrast.set(im, 4);
    const int battery[] = {112, 121, 131};  // Low, Med, High
    // Each battery level is written through its `bits` sub-field, not the whole byte.
    for (int level = 0; level < 3; ++level) fields::batteryLevel(level).bits.set(im, battery[level]);
    fields::personalAlertLength.setItem(im, 1);  // "8 sec"
    for (int m = 0; m < 15; ++m) fields::mailDropAlertLength(m).setItem(im, 0);
    const Bytes& flash = englishFlashOnly();
    // The flash-only record is copied as raw bytes at 0xA0 and takes 20 bytes, up to 0xB3.
    std::copy(flash.begin(), flash.end(), im.bytes().begin() + addr::kFlashOnlyPrompt);
    return im.bytes();
}

Bytes buildSecondBlock() {
    // The scratch image reaches 0x36C + 148 = 0x400, so fields write at their absolute addresses
    // and areaOf then returns just the 148 bytes from 0x36C.
    PagerImage im(Bytes(addr::kSecondBlock + 148, kUnused));
    const std::uint8_t messageTypes[32] = {0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                           0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0D, 0x0D, 0x0D, 0x0E, 0x0E,
                                           0x0E, 0x0E, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F};
    for (int k = 0; k < 32; ++k) {
        // The 32 entries form 8 groups of 4. Entry k = 9 is group 2, item 1.
        fields::messageType(k / 4, k % 4).set(im, messageTypes[k]);
        fields::displayType(k / 4, k % 4).set(im, 2);
    }
    fields::password.set(im, 5183);
    const Bytes& history = englishHistory();
    std::copy(history.begin(), history.end(), im.bytes().begin() + addr::kHistoryPrompt1);
    putBytes(im, addr::kProgrammedMarker, {0x0C});
    im.setText(addr::kIdentity, kBuiltInIdentity);
    return areaOf(im, addr::kSecondBlock);
}

Bytes buildThirdBlock() {
    // 320 bytes covering 0x400..0x53F. Apart from the stored text, everything stays 0xFF.
    Bytes b(320, kUnused);
    // 0x530..0x53D hold a stored 14-byte text the program never interprets.
    const std::string stored = "QL480V1.0V5.30";
    std::copy(stored.begin(), stored.end(), b.begin() + (0x530 - addr::kThirdBlock));
    return b;
}

Bytes buildSourcePromptBlock() {
    // 704 bytes from 0x540 to the image end at 0x800. The 32 records fill 0x540..0x7BF, and the
    // tail and checksum bytes stay 0xFF.
    Bytes b(704, kUnused);
    for (int n = addr::kFirstSourceCode; n < addr::kFirstSourceCode + addr::kSourcePromptCount; ++n)
        putRecord(b, (n - addr::kFirstSourceCode) * addr::kPromptRecordSize, 0x05, "NEWS " + std::to_string(n - 32));
    // The 32 source-used bytes at 0x7C0 are cleared.
    std::fill_n(b.begin() + (addr::kSourceUsed - addr::kSourcePrompts), addr::kSourcePromptCount, std::uint8_t{0});
    return b;
}

}  // namespace

const Bytes& defaultConfigBlock() {
    static const Bytes b = buildConfigBlock();
    return b;
}

// The default system prompts are the English set.
const Bytes& defaultSystemPrompts() { return systemPromptSet(PromptLanguage::English); }

const Bytes& defaultSecondBlock() {
    static const Bytes b = buildSecondBlock();
    return b;
}

const Bytes& defaultThirdBlock() {
    static const Bytes b = buildThirdBlock();
    return b;
}

const Bytes& defaultSourcePromptBlock() {
    static const Bytes b = buildSourcePromptBlock();
    return b;
}

const Bytes& systemPromptSet(PromptLanguage language) {
    // All four sets are built on the first call, whichever language is asked for. Any other
    // language value gets English.
    static const Bytes english = buildPromptSet(kEnglishRows);
    static const Bytes spanish = buildPromptSet(kSpanishRows);
    static const Bytes french = buildPromptSet(kFrenchRows);
    static const Bytes german = buildPromptSet(kGermanRows);
    switch (language) {
        case PromptLanguage::Spanish: return spanish;
        case PromptLanguage::French: return french;
        case PromptLanguage::German: return german;
        default: return english;
    }
}

const Bytes& flashOnlyRecord(PromptLanguage language) {
    // The Spanish and French records carry the same text as the English one but are built as
    // separate objects.
    static const Bytes spanish = buildRecord(0x43, "FLASH ONLY");
    static const Bytes french = buildRecord(0x43, "FLASH ONLY");
    static const Bytes german = buildRecord(0x43, "Nur Blinken");
    switch (language) {
        case PromptLanguage::Spanish: return spanish;
        case PromptLanguage::French: return french;
        case PromptLanguage::German: return german;
        default: return englishFlashOnly();
    }
}

const Bytes& historyPair(PromptLanguage language) {
    static const Bytes french =
        buildHistoryPair(0x45, "HISTORIQUE", "Y       ", 0x25, "HISTORIQUE", "T       ");
    static const Bytes german = buildHistoryPair(0x43, "Verlauf einst.", "", 0x25, "Verlauf einst.", "");
    // Only French and German have their own history pair; Spanish and any other language get
    // English.
    switch (language) {
        case PromptLanguage::French: return french;
        case PromptLanguage::German: return german;
        default: return englishHistory();
    }
}

// Builds the whole default image only to learn its size; the returned image's contents come from
// the PagerImage size constructor.
PagerImage blankImage() { return PagerImage(buildDefaultImage().size()); }

PagerImage buildDefaultImage() {
    const Bytes* areas[] = {&defaultConfigBlock(), &defaultSystemPrompts(), &defaultSecondBlock(),
                            &defaultThirdBlock(), &defaultSourcePromptBlock()};
    const int starts[] = {addr::kConfigBlock, addr::kSystemPrompts, addr::kSecondBlock, addr::kThirdBlock,
                          addr::kSourcePrompts};
    // 256 + 620 + 148 + 320 + 704 = 2048 bytes. Each area ends where the next one starts (0x100,
    // 0x36C, 0x400, 0x540, 0x800), so the copies tile the image with no gaps. The checksum bytes
    // are left as 0xFF, not computed here.
    std::size_t total = 0;
    for (const Bytes* a : areas) total += a->size();
    PagerImage image(static_cast<int>(total));
    for (int i = 0; i < 5; ++i)
        std::copy(areas[i]->begin(), areas[i]->end(), image.bytes().begin() + starts[i]);
    return image;
}

}  // namespace ql480
