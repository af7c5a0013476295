/*
 * Checks the default pager memory image and its per-language prompt tables byte for byte. Expected
 * 20-byte prompt records are rebuilt from Rec entries by record(), cut from the real tables with
 * slice(), and compared as hex strings so a mismatch prints readable bytes. The tests cover six
 * language sets, the five area blocks and their joining into the 2048-byte image from
 * buildDefaultImage, fixed values at known addresses, ranges held at 0xFF, the source prompt
 * block, the eight capcode slots and the all-zero blank image.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/image/address_map.h"
#include "core/image/default_images.h"

using namespace ql480;

namespace {

// One expected 20-byte record: attribute, text (Windows-1252 bytes) and the non-blank filler
// that follows it; the rest of the 18 text bytes are blanks.
struct Rec {
    // Goes to byte 0; the cast in record() keeps only the low 8 bits.
    int attribute;
    // Its length, not counting filler, is what record() writes to byte 1.
    std::string text;
    // Follows the text in the body, so it fills bytes without changing the length byte.
    std::string filler;
};

// Starts from 20 blanks (0x20), then writes the attribute to byte 0, the text length to byte 1 and
// text plus filler from byte 2. For {0x46, "LOUPE+", "UI..."} byte 1 is 6, bytes 2..7 are
// "LOUPE+", bytes 8..9 are "UI", and blanks remain after that.
Bytes record(const Rec& r) {
    Bytes b(20, 0x20);
    b[0] = static_cast<std::uint8_t>(r.attribute);
    b[1] = static_cast<std::uint8_t>(r.text.size());
    const std::string body = r.text + r.filler;
    // A body over 18 bytes is reported as a failure, but the loop bound still stops at 18, so the
    // record stays 20 bytes long.
    EXPECT_LE(body.size(), 18u) << r.text;
    for (std::size_t i = 0; i < body.size() && i < 18; ++i) b[2 + i] = static_cast<std::uint8_t>(body[i]);
    return b;
}

// Copies n bytes starting at from; callers must keep from + n within b, which is why the tests
// assert the table sizes before slicing.
Bytes slice(const Bytes& b, std::size_t from, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// Two uppercase hex digits and a trailing space per byte, so {0x46, 0x06} gives "46 06 ", the form
// used in the literal further down.
std::string hex(const Bytes& b) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (auto v : b) {
        s += d[v >> 4];
        s += d[v & 15];
        s += ' ';
    }
    return s;
}

// Menu prompt sets, records 0..30, as listed for each language.
const std::vector<Rec> kEnglish = {
    {0x05, "KESTROVANE  ", ""},     {0x06, "NO PAGES", ""},         {0x49, "ESCAPE", ""},
    {0x45, "MESSAGE LOCK", ""},     {0x44, "MESSAGE UNLOCK", ""},   {0x44, "MESSAGE DELETE", ""},
    {0x46, "DELETE ALL", ""},       {0x45, "MOVE TO MEMO", ""},     {0x46, "SET SCROLL", ""},
    {0x47, "SET TIME", ""},         {0x46, "SET ALARM", ""},        {0x46, "SET ALERT", ""},
    {0x46, "PAGER OFF", ""},        {0x00, "TONE ONLY", ""},        {0x43, "SLEEP", ""},
    {0x43, "SILENT", ""},           {0x45, "PAGER OFF ?", ""},      {0x44, "MESSAGE DELETE ?", ""},
    {0x46, "DELETE ALL ?", ""},     {0x22, "TIME SET", ""},         {0x22, "ALARM SET", ""},
    {0x22, "SCROLL SET", ""},       {0x44, "AUTO SLEEP SET", ""},   {0x27, "START    END", ""},
    {0x46, "MESSAGE AREA", ""},     {0x45, "MAIL DROP AREA", ""},   {0x43, "SILENT THEN BEEP", ""},
    {0x48, "ZOOM IN", ""},          {0x47, "ZOOM OUT", ""},         {0x47, "CHIRP ON", ""},
    {0x46, "CHIRP OFF", ""},
};

// Entries with filler fill the 18 text bytes exactly, e.g. "MOVER A MEMO" (12) plus "BRETA " (6).
const std::vector<Rec> kSpanish = {
    {0x05, "KESTROVANE", ""},        {0x05, "SIN MESAJES", ""},      {0x42, "ARRIBA PARA SALIR", ""},
    {0x42, "BLOQUEAR MENSAJE", ""},  {0x42, "DESBLOQ. MENSAJE", ""}, {0x47, "BORRAR", ""},
    {0x44, "BORRAR TODOS", ""},      {0x44, "MOVER A MEMO", "BRETA "}, {0x42, "ROLLO DE MENSAJE", ""},
    {0x44, "AJUSTAR HORA", ""},      {0x43, "AJUSTAR ALARMA", ""},   {0x42, "ALERTA SILENCIOSA", ""},
    {0x47, "APAGAR", ""},            {0x06, "SOLO TONO", ""},        {0x44, "DORMIDA", ""},
    {0x44, "SILENCIOSA", ""},        {0x46, "APAGAR ?", ""},         {0x46, "BORRAR ?", ""},
    {0x44, "BORRAR TODOS", " ?    "}, {0x04, "AJUSTAR HORA", ""},    {0x03, "AJUSTAR ALARMA", ""},
    {0x02, "ROLLO DE MENSAJE", ""},  {0x44, "AUTO DORMIDA", ""},     {0x04, "ON      OFF", ""},
    {0x44, "MENSAJE AREA", ""},      {0x43, "MAIL DROP AREA", ""},   {0x44, "SILEN.-TONO", ""},
    {0x47, "ZOOM IN", ""},           {0x46, "ZOOM OUT", ""},         {0x46, "TIMBRE ON", ""},
    {0x45, "TIMBRE OFF", ""},
};

const std::vector<Rec> kFrench = {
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

// Western European codes: \xFC = u-umlaut, \xF6 = o-umlaut, \xE4 = a-umlaut, \xDF = sharp s, \xD6 = O-umlaut.
const std::vector<Rec> kGerman = {
    {0x05, "KESTROVANE  ", ""},
    {0x03, "Keine Nachricht", ""},
    {0x45, "Men\xFC/zur\xFC" "ck", ""},
    {0x42, "Nachricht sichern", ""},
    {0x42, "Nachr. freigeben", ""},
    {0x42, "Nachricht l\xF6schen", ""},
    {0x44, "Alle l\xF6schen", ""},
    {0x42, "Als Notiz sichern", ""},
    {0x45, "Scrollrate", ""},
    {0x45, "Uhr stellen", ""},
    {0x43, "Wecker stellen", ""},
    {0x43, "Alarmart w\xE4hlen", ""},
    {0x46, "Pager aus", ""},
    {0x00, "Nur Ton", "LY         "},
    {0x43, "Stiller Alarm", ""},
    {0x43, "Vibration", ""},
    {0x45, "Pager aus ?", ""},
    {0x46, "L\xF6schen ?", "ELETE ?  "},
    {0x43, "Alle l\xF6schen ?", ""},
    {0x25, "Uhr stellen", ""},
    {0x23, "Wecker stellen", ""},
    {0x25, "Scrollrate", ""},
    {0x42, "Automat. Aussch.", ""},
    {0x27, "Start    Ende", ""},
    {0x43, "Private Nachr.", ""},
    {0x43, "\xD6" "ffentl. Nachr.", ""},
    {0x43, "Vibr., dann Ton", "P  "},
    {0x45, "Vergr\xF6\xDF" "ern", ""},
    {0x45, "Verkleinern", ""},
    {0x44, "Kurz-Piep ein", ""},
    {0x44, "Kurz-Piep aus", ""},
};

// Pairs a PromptLanguage with its 31 expected menu records, its two history records and its
// flash-only record; Danish and Swedish point at the English menu and records.
struct LanguageCase {
    const char* name;
    PromptLanguage language;
    const std::vector<Rec>* menu;
    Rec history1, history2, flash;
};

// English extra records, also used for Spanish history and for both Danish and Swedish.
const Rec kEnHist1{0x46, "SET HISTORY", ""}, kEnHist2{0x24, "HISTORY SET", ""}, kEnFlash{0x43, "FLASH ONLY", ""};

const LanguageCase kLanguages[] = {
    {"English", PromptLanguage::English, &kEnglish, kEnHist1, kEnHist2, kEnFlash},
    {"Spanish", PromptLanguage::Spanish, &kSpanish, kEnHist1, kEnHist2, {0x43, "FLASH ONLY", ""}},
    {"French", PromptLanguage::French, &kFrench, {0x45, "HISTORIQUE", "Y       "}, {0x25, "HISTORIQUE", "T       "},
     {0x43, "FLASH ONLY", ""}},
    {"German", PromptLanguage::German, &kGerman, {0x43, "Verlauf einst.", ""}, {0x25, "Verlauf einst.", ""},
     {0x43, "Nur Blinken", ""}},
    {"Danish", PromptLanguage::Danish, &kEnglish, kEnHist1, kEnHist2, kEnFlash},
    {"Swedish", PromptLanguage::Swedish, &kEnglish, kEnHist1, kEnHist2, kEnFlash},
};

}  // namespace

// Each set must be 31 records of 20 bytes, i.e. 620; the history pair is two records (40 bytes)
// and the flash-only block is one record.
TEST(DefaultImages, EveryLanguageSetIsByteExact) {
    for (const auto& lc : kLanguages) {
        SCOPED_TRACE(lc.name);
        const Bytes& set = systemPromptSet(lc.language);
        // Asserted, not just expected, so the slices below cannot run past the end of a short set.
        ASSERT_EQ(set.size(), 620u);
        ASSERT_EQ(lc.menu->size(), 31u);
        // Record k sits at offset 20 * k, e.g. record 27 at 540.
        for (std::size_t k = 0; k < 31; ++k)
            EXPECT_EQ(hex(slice(set, 20 * k, 20)), hex(record((*lc.menu)[k]))) << "record " << k;

        const Bytes& hist = historyPair(lc.language);
        ASSERT_EQ(hist.size(), 40u);
        EXPECT_EQ(hex(slice(hist, 0, 20)), hex(record(lc.history1)));
        EXPECT_EQ(hex(slice(hist, 20, 20)), hex(record(lc.history2)));

        const Bytes& flash = flashOnlyRecord(lc.language);
        EXPECT_EQ(hex(flash), hex(record(lc.flash)));
    }
}

// The second loop level walks each record of the three sets that carry fillers.
TEST(DefaultImages, FillersCompleteTheEighteenTextBytes) {
    // Every non-blank filler runs exactly to the end of its record.
    for (const auto* set : {&kSpanish, &kFrench, &kGerman})
        for (const auto& r : *set) {
            if (!r.filler.empty()) {
                EXPECT_EQ(r.text.size() + r.filler.size(), 18u) << r.text;
            }
        }
    // 46 is the attribute, 06 the length, 4C 4F 55 50 45 2B is "LOUPE+", 55 49 is "UI", and ten
    // 0x20 bytes make 2 + 6 + 2 + 10 = 20.
    const Bytes& fr = systemPromptSet(PromptLanguage::French);
    // Record 27 "LOUPE+": text, then "UI" and blanks, last byte of the record blank.
    EXPECT_EQ(hex(slice(fr, 27 * 20, 20)), "46 06 4C 4F 55 50 45 2B 55 49 20 20 20 20 20 20 20 20 20 20 ");
}

// Sizes 256 + 620 + 148 + 320 + 704 add up to 2048, so the blocks start at 0x000, 0x100, 0x36C,
// 0x400 and 0x540 in the joined image.
TEST(DefaultImages, AreaTablesHaveTheirSizesAndAssembleInOrder) {
    EXPECT_EQ(defaultConfigBlock().size(), 256u);
    EXPECT_EQ(defaultSystemPrompts().size(), 620u);
    EXPECT_EQ(defaultSecondBlock().size(), 148u);
    EXPECT_EQ(defaultThirdBlock().size(), 320u);
    EXPECT_EQ(defaultSourcePromptBlock().size(), 704u);

    const PagerImage img = buildDefaultImage();
    ASSERT_EQ(img.size(), 2048);
    // last() is the highest valid address, size minus one.
    EXPECT_EQ(img.last(), 2047);
    Bytes joined;
    for (const Bytes* t : {&defaultConfigBlock(), &defaultSystemPrompts(), &defaultSecondBlock(),
                           &defaultThirdBlock(), &defaultSourcePromptBlock()})
        joined.insert(joined.end(), t->begin(), t->end());
    EXPECT_EQ(img.bytes(), joined);
    EXPECT_EQ(defaultSystemPrompts(), systemPromptSet(PromptLanguage::English));
    // The flash-only record lies inside the 256-byte config block, and the history pair at 0x3B8
    // lies inside the second block, 76 bytes past its start at 0x36C.
    EXPECT_EQ(slice(img.bytes(), 0xA0, 20), flashOnlyRecord(PromptLanguage::English));
    EXPECT_EQ(slice(img.bytes(), 0x3B8, 40), historyPair(PromptLanguage::English));
}

TEST(DefaultImages, KnownFieldDefaults) {
    struct Row {
        int address;
        Bytes bytes;
    };
    // Builds a run of n copies of v for long uniform fields.
    auto rep = [](int n, std::uint8_t v) { return Bytes(static_cast<std::size_t>(n), v); };
    // Each row gives a start address and the bytes expected there; multi-byte numbers are stored
    // most significant byte first, as the 0x64 row shows.
    const Row rows[] = {
        {0x00, {0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
        {0x05, {0x00, 0xB4, 0xA0}},
        {0x09, {0x00, 0x28, 0x01, 0x00, 0x02, 0x05}},
        {0x1E, rep(14, 60)},
        {0x2E, {1}},
        {0x31, {0xFF, 0, 0, 0, 0, 0x06, 0, 0, 0x41, 0x42, 0x0E, 0x40, 0x0C, 0x52, 0x00}},
        {0x40, {0x61, 0x1E, 0x5A, 0xD0, 0x60, 0x22, 0x5A, 0xD0, 0x60, 0x46, 0x5A, 0xD0, 0x60, 0x6A, 0x5A, 0xD0,
                0x60, 0x8E, 0x5A, 0xD0, 0x60, 0xB2, 0x5A, 0xD0, 0x60, 0xD6, 0x5A, 0xD0, 0x60, 0xFA, 0x5A, 0xD0}},
        {0x61, {0x2A, 0x41, 0xA9}},
        {0x64, {0x00, 0x14, 0xE7, 0x90, 0x00, 0x17, 0x58, 0x90, 120}},  // 1370000, 1530000, 120
        {0x78, {0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D}},
        {0x89, {4}},
        {0x8D, {112, 121, 131, 8}},
        {0x91, rep(15, 0)},
        {0x370, {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 13, 13, 13, 14, 14, 14, 14,
                 15, 15, 15, 15, 15, 15, 15, 15}},
        {0x390, rep(32, 2)},
        {0x3B0, {3, 8, 1, 5}},  // password "5183", first digit at 0x3B3
        {0x3E0, {0x0C, 'Q', 'L', '4', '8', '0', 'V', '1', '.', '0', 'V', '5', '.', '3', '0'}},
        {0x457, {0xFF}},
        {0x459, {0xFF, 0xFF}},
        {0x4A1, {0xFF}},
        {0x7C0, rep(32, 0)},
    };
    // Compares as hex strings so a failing row prints both byte runs along with its address.
    const PagerImage img = buildDefaultImage();
    for (const auto& r : rows)
        EXPECT_EQ(hex(slice(img.bytes(), static_cast<std::size_t>(r.address), r.bytes.size())), hex(r.bytes))
            << "at 0x" << std::hex << r.address;
}

// Each range is inclusive at both ends, so {0x08, 0x08} checks one byte; the ranges lie in the
// gaps between the rows checked in KnownFieldDefaults.
TEST(DefaultImages, UninterpretedBytesAreFixedAtFF) {
    const PagerImage img = buildDefaultImage();
    const std::pair<int, int> ranges[] = {{0x08, 0x08},   {0x0F, 0x1D},   {0x2C, 0x2D},   {0x2F, 0x30},
                                          {0x60, 0x60},   {0x6D, 0x77},   {0x7F, 0x88},   {0x8A, 0x8C},
                                          {0xB4, 0xFF},   {0x36C, 0x36F}, {0x3B4, 0x3B7}, {0x3EF, 0x3FF},
                                          {0x400, 0x52F}, {0x53E, 0x53F}, {0x7E0, 0x7FF}};
    for (auto [from, to] : ranges)
        for (int a = from; a <= to; ++a) EXPECT_EQ(img[a], 0xFF) << "at 0x" << std::hex << a;
}

// Source codes 33..64 map to records 0..31 from 0x540, holding "NEWS 1".."NEWS 32"; 32 records use
// 640 bytes and end at 0x7C0, where the zero run checked above begins.
TEST(DefaultImages, SourcePromptsAreNewsOneToThirtyTwo) {
    const PagerImage img = buildDefaultImage();
    for (int n = 33; n <= 64; ++n) {
        const std::string text = "NEWS " + std::to_string(n - 32);
        EXPECT_EQ(hex(slice(img.bytes(), static_cast<std::size_t>(0x540 + 20 * (n - 33)), 20)),
                  hex(record({0x05, text, ""})))
            << "source code " << n;
        // Byte 1 is the text length: "NEWS 1".."NEWS 9" have 6 characters (codes 33..41) and "NEWS
        // 10" onward have 7.
        EXPECT_EQ(img[0x541 + 20 * (n - 33)], n <= 41 ? 6 : 7);
    }
}

TEST(DefaultImages, DefaultCapcodesDecode) {
    // Capcode = ((b1 & 3) * 65536 + b2 * 256 + b3) * 8 + ((b1 >> 2) & 7); enable = b0 bit 0.
    const PagerImage img = buildDefaultImage();
    for (int i = 0; i < 8; ++i) {
        // Slots are 4 bytes each from 0x40. Slot 0 holds 61 1E 5A D0: (2 * 65536 + 0x5A * 256 +
        // 0xD0) * 8 + 7 = 1234567, and 0x61 has bit 0 set; slot 1 holds 60 22 5A D0, which gives
        // 1234560 with enable clear.
        const int a = 0x40 + 4 * i;
        const long c = ((img[a + 1] & 3L) * 65536 + img[a + 2] * 256L + img[a + 3]) * 8 + ((img[a + 1] >> 2) & 7);
        EXPECT_EQ(c, i == 0 ? 1234567 : 1234559 + i) << "capcode " << i + 1;
        EXPECT_EQ(img[a] & 1, i == 0 ? 1 : 0);
    }
}

// ASSERT stops at the first non-zero byte instead of reporting up to 2048 failures.
TEST(DefaultImages, BlankImageIsAllZero) {
    const PagerImage b = blankImage();
    ASSERT_EQ(b.size(), 2048);
    for (int a = 0; a <= b.last(); ++a) ASSERT_EQ(b[a], 0);
}
