// Random configurations made through the editing rules (and, as a pager may hold them, with
// bytes of their own): show, then apply onto the start-up configuration and onto another
// configuration, as text and as JSON, gives the same bytes.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>

#include "cli/settings_text.h"
#include "core/editor/binding.h"
#include "core/editor/codepage.h"
#include "core/editor/frequency_pll.h"
#include "core/editor/prompts.h"
#include "core/editor/settings.h"
#include "core/editor/settings_apply.h"
#include "core/editor/startup.h"
#include "core/files/table_file.h"
#include "core/model/pager_model.h"

using namespace ql480;

namespace {

// One step of a generated configuration, kept so that a failing case can be shrunk.
struct Edit {
    enum Kind { Set, Legacy, PromptBytes, RawByte } kind = Set;
    std::string name, value;  // Set
    int address = 0;          // PromptBytes (box), RawByte (address)
    std::vector<std::uint8_t> bytes;
    std::string describe() const {
        std::ostringstream o;
        switch (kind) {
            case Set: o << name << "=" << value; break;
            case Legacy: o << "legacy firmware " << value; break;
            case PromptBytes: {
                o << "prompt record " << address << " bytes";
                for (auto b : bytes) o << ' ' << std::hex << int(b) << std::dec;
                break;
            }
            case RawByte: o << "byte " << address << " = " << int(bytes.at(0)); break;
        }
        return o.str();
    }
};

struct Case {
    SiteSettings site;
    std::vector<Edit> edits;
};

// The settings a generator edits: every one that stores something.
const std::vector<Setting>& editable() {
    static const std::vector<Setting> all = [] {
        std::vector<Setting> out;
        for (auto& s : settingsCatalogue(model::ql480Model()))
            if (!s.computed && s.set) out.push_back(s);
        return out;
    }();
    return all;
}

// A text a prompt box may take through the window: printable Windows-1252 characters.
std::string promptValue(std::mt19937& rng) {
    static const std::vector<std::string> pieces = {"A", "z", "0", " ", "#", "\"", ";", "=", "é", "ß", "å", "Ä",
                                                    "€", "\\", "~", "¿", "-", "Ñ", "ø", "'"};
    std::string t;
    const int n = std::uniform_int_distribution<int>(0, 22)(rng);
    for (int i = 0; i < n; ++i) t += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
    return t;
}

std::string valueFor(const Setting& s, std::mt19937& rng) {
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    if (!s.choices.empty()) return s.choices[static_cast<std::size_t>(pick(static_cast<int>(s.choices.size())))];
    if (s.kind == ValueKind::Switch) return pick(2) ? "on" : "off";
    if (s.name == "freq") {
        // Somewhere in any band, on a 625 Hz grid: the rules refuse what their band and step do not take.
        static const int lower[] = {9290000, 4000000, 1300000, 1300000};
        const int base = lower[pick(4)];
        return std::to_string(base + 25 * pick(12000));
    }
    if (s.name.rfind("capcode", 0) == 0) return pick(8) == 0 ? "" : std::to_string(pick(2097152));
    if (s.name == "password") return std::to_string(pick(10000));
    if (s.name == "contrast") return std::to_string(1 + pick(8));
    if (s.name == "prompt.current") return std::to_string(pick(kPromptBoxCount));
    if (s.kind == ValueKind::Text) return promptValue(rng);
    return "";
}

Case generate(std::mt19937& rng, bool pagerBytes) {
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    Case c;
    c.site.rdKeySwitchAlert = pick(2);
    c.site.defaultChannelStep = pick(2) ? "5KHz" : "6.25KHz";
    if (pick(3) == 0) c.site.powerUpText = "ACME";
    const int n = pick(40);
    for (int i = 0; i < n; ++i) {
        Edit e;
        const int what = pick(20);
        if (what == 0) {
            e.kind = Edit::Legacy;
            e.value = pick(2) ? "1" : "0";
        } else if (pagerBytes && what == 1) {
            // A prompt record as a pager or a file may hold it: any characters, control bytes too.
            e.kind = Edit::PromptBytes;
            e.address = pick(kPromptBoxCount);
            e.bytes.push_back(static_cast<std::uint8_t>(pick(256)));
            const int length = pick(19);
            e.bytes.push_back(static_cast<std::uint8_t>(length));
            for (int k = 0; k < 18; ++k) e.bytes.push_back(static_cast<std::uint8_t>(pick(256)));
        } else if (pagerBytes && what == 2) {
            e.kind = Edit::RawByte;
            e.address = pick(model::ql480Model().size - 2);
            e.bytes.push_back(static_cast<std::uint8_t>(pick(256)));
        } else {
            const auto& all = editable();
            // Half the edits go to the settings that move others (band, step, language, source...).
            static const std::vector<std::string> movers = {"band", "step", "freq", "language", "logo", "source",
                                                            "menu.alert", "menu.zoom", "tone", "zoom", "baud",
                                                            "prompt.default", "prompt.align", "prompt.current"};
            const Setting* s = nullptr;
            if (pick(2)) s = findSetting(model::ql480Model(), movers[static_cast<std::size_t>(pick(static_cast<int>(movers.size())))]);
            if (!s) s = &all[static_cast<std::size_t>(pick(static_cast<int>(all.size())))];
            e.name = s->name;
            e.value = valueFor(*s, rng);
        }
        c.edits.push_back(std::move(e));
    }
    return c;
}

// The configuration a case makes, as saved and opened again.
ProgramState build(const Case& c) {
    ProgramState s = startupState(model::ql480Model(), c.site);
    for (const Edit& e : c.edits) {
        switch (e.kind) {
            case Edit::Set:
                // A refused edit leaves the configuration as it was, as `ql480 set` leaves the file.
                if (const Setting* st = findSetting(model::ql480Model(), e.name)) {
                    ProgramState before = s;
                    if (!st->set(s, e.value)) s = std::move(before);
                }
                break;
            case Edit::Legacy:
                s.editor.legacyFirmware = e.value == "1";
                break;
            case Edit::PromptBytes: {
                const int a = promptBoxes()[static_cast<std::size_t>(e.address)].address;
                for (std::size_t k = 0; k < e.bytes.size(); ++k) s.image[a + static_cast<int>(k)] = e.bytes[k];
                break;
            }
            case Edit::RawByte:
                s.image[e.address] = e.bytes.at(0);
                break;
        }
    }
    ProgramState opened = openedState(model::ql480Model(), s.image, s.settings);
    opened.editor.legacyFirmware = s.editor.legacyFirmware;
    return opened;
}

std::vector<std::uint8_t> withoutChecksum(const PagerImage& image) {
    std::vector<std::uint8_t> b = image.bytes();
    b.resize(b.size() - 2);
    return b;
}

// Empty when show -> apply gives the same bytes every way; else what went wrong. `made` is
// build(c); `shownText` (optional) receives what show printed for it.
std::string check(const Case& c, const ProgramState& made, const ProgramState& other,
                  std::string* shownText = nullptr) {
    const std::vector<std::uint8_t> want = withoutChecksum(made.image);
    for (bool json : {false, true}) {
        const std::string shown = json ? cli::showSettingsJson(made, "made.tbl") : cli::showSettingsText(made, "made.tbl");
        if (!json && shownText) *shownText = shown;
        for (bool ontoOther : {false, true}) {
            ProgramState target = ontoOther ? other : startUpOpened(model::ql480Model(), c.site);
            target.settings = c.site;  // one installation: the site is the program's, not the file's
            std::vector<std::string> notes;
            const auto refused = cli::applySettingsInput(target, shown, json, "settings", notes);
            const std::string how = std::string(json ? "JSON" : "text") + (ontoOther ? " onto another configuration" : " onto a new file");
            if (refused) return how + ": refused: " + *refused;
            if (std::memcmp(target.image.bytes().data(), want.data(), want.size()) != 0) {
                const auto got = withoutChecksum(target.image);
                std::ostringstream o;
                o << how << ": bytes differ at";
                for (std::size_t a = 0; a < want.size(); ++a)
                    if (got[a] != want[a]) o << " 0x" << std::hex << a << " (" << int(want[a]) << " -> " << int(got[a]) << ")" << std::dec;
                return o.str();
            }
        }
    }
    return {};
}

// The fewest edits that still fail `fails`, one edit dropped at a time.
template <typename Fails>
Case shrink(Case c, const Fails& fails) {
    for (std::size_t i = 0; i < c.edits.size();) {
        Case smaller = c;
        smaller.edits.erase(smaller.edits.begin() + static_cast<std::ptrdiff_t>(i));
        if (fails(smaller)) c = std::move(smaller);
        else ++i;
    }
    return c;
}

std::string describe(const Case& c) {
    std::string s = "site: RdKeySwitchAlert=" + std::to_string(c.site.rdKeySwitchAlert) + " DefaultChannelStep=" +
                    c.site.defaultChannelStep + " PowerUpText=" + c.site.powerUpText + "\n";
    for (const Edit& e : c.edits) s += "  " + e.describe() + "\n";
    return s;
}

// Whether every byte line of `shown` lies in a prompt record after the record's length.
bool onlyPromptTails(const ProgramState& s, const std::string& shown) {
    const std::string marker = "\n  " + std::string(kBytePrefix);
    for (std::size_t at = shown.find(marker); at != std::string::npos; at = shown.find(marker, at + 1)) {
        const int address = std::stoi(shown.substr(at + marker.size(), 3), nullptr, 16);
        bool tail = false;
        for (const auto& box : promptBoxes())
            if (address >= box.address + 2 + s.image[box.address + 1] && address < box.address + 20) tail = true;
        if (!tail) return false;
    }
    return true;
}

// Runs `count` cases from `seed`; returns how many failed (each reported, shrunk). A case fails
// when show -> apply does not give its bytes back, or when a configuration made through the
// rules alone needs byte lines beyond prompt tails (its settings should say it).
int runSeed(unsigned seed, int count) {
    std::mt19937 rng(seed);
    int failed = 0;
    ProgramState other = startUpOpened(model::ql480Model(), SiteSettings{});
    auto report = [&](int i, const Case& small, const std::string& why) {
        ADD_FAILURE() << "seed " << seed << ", case " << i << ": " << why << "\n" << describe(small);
    };
    for (int i = 0; i < count; ++i) {
        const bool pagerBytes = i % 4 == 3;  // a quarter hold bytes as a pager may
        const Case c = generate(rng, pagerBytes);
        const ProgramState made = build(c);
        std::string shown;
        const std::string why = check(c, made, other, &shown);
        if (!why.empty()) {
            if (++failed <= 6) {
                const Case small = shrink(c, [&](const Case& k) { return !check(k, build(k), other).empty(); });
                report(i, small, check(small, build(small), other));
            }
        } else if (!pagerBytes && !onlyPromptTails(made, shown)) {
            if (++failed <= 6) {
                const Case small = shrink(c, [](const Case& k) {
                    const ProgramState m = build(k);
                    return !onlyPromptTails(m, cli::showSettingsText(m, "made.tbl"));
                });
                const ProgramState m = build(small);
                report(i, small, "made through the rules, yet shown with byte lines:\n" + cli::showSettingsText(m, "made.tbl").substr(
                                     cli::showSettingsText(m, "made.tbl").find("[Bytes]")));
            }
        }
        // The next case is applied onto this one.
        if (i % 7 == 0) other = made;
    }
    return failed;
}

}  // namespace

TEST(SettingsRoundTrip, RandomConfigurationsComeBackByteForByte) {
    constexpr unsigned kFixedSeed = 20240611u;
    constexpr int kPerSeed = 1000;
    // QL480_ROUNDTRIP_SEED runs a failing second seed again.
    const char* again = std::getenv("QL480_ROUNDTRIP_SEED");
    const unsigned second = again ? static_cast<unsigned>(std::stoul(again)) : std::random_device{}();
    const auto start = std::chrono::steady_clock::now();
    const int failedFixed = runSeed(kFixedSeed, kPerSeed);
    const int failedSecond = runSeed(second, kPerSeed);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "[ round trip ] " << 2 * kPerSeed << " configurations, seeds " << kFixedSeed << " and " << second << ", "
              << seconds << " s\n";
    EXPECT_EQ(failedFixed, 0) << "fixed seed " << kFixedSeed;
    EXPECT_EQ(failedSecond, 0) << "run again with QL480_ROUNDTRIP_SEED=" << second;
}

namespace {

// show --json's document as QJsonDocument writes it, texts that are not UTF-8 read as Windows-1252.
std::string qtWrittenJson(const cli::JsonFacts& facts, const std::vector<cli::JsonSetting>& settings) {
    auto text = [](const std::string& s) {
        // Stateless: a sequence cut short at the end is no UTF-8 either.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
        return QJsonValue(utf8.hasError() ? QString::fromStdString(cp1252ToUtf8(s)) : decoded);
    };
    QJsonObject doc;
    doc.insert(QStringLiteral("file"), text(facts.file));
    doc.insert(QStringLiteral("identity"), text(facts.identity));
    doc.insert(QStringLiteral("checksum"), text(facts.checksum));
    doc.insert(QStringLiteral("band"), facts.band);
    doc.insert(QStringLiteral("bandText"), text(facts.bandText));
    doc.insert(QStringLiteral("channelStep"), text(facts.channelStep));
    doc.insert(QStringLiteral("frequency"), static_cast<qint64>(facts.frequency));
    doc.insert(QStringLiteral("baseFrequency"), static_cast<qint64>(facts.baseFrequency));
    doc.insert(QStringLiteral("textLanguageCode"), facts.textLanguageCode);
    doc.insert(QStringLiteral("promptLanguageCode"), facts.promptLanguageCode);
    doc.insert(QStringLiteral("logoCode"), facts.logoCode);
    QJsonArray list;
    for (const cli::JsonSetting& s : settings) {
        QJsonObject entry;
        entry.insert(QStringLiteral("name"), text(s.name));
        entry.insert(QStringLiteral("page"), text(s.page));
        entry.insert(QStringLiteral("label"), text(s.label));
        entry.insert(QStringLiteral("value"), text(s.value));
        if (!s.choices.empty()) {
            QJsonArray choices;
            for (const std::string& c : s.choices) choices.append(text(c));
            entry.insert(QStringLiteral("choices"), choices);
        }
        list.append(entry);
    }
    doc.insert(QStringLiteral("settings"), list);
    return QJsonDocument(doc).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace

// show --json writes its document by hand: byte for byte what QJsonDocument writes, for texts
// of every kind, and for the configurations the generator makes.
TEST(SettingsJson, WrittenAsQtWritesIt) {
    const std::vector<std::string> texts = {"", "plain", "a\"b\\c/d", std::string("\x00\x01\x1F\x7F\t\n\r\b\f", 9),
                                            "\xC3\xA9 \xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80", "\xE9t\xE9",
                                            "\xEF\xBB\xBF" "bom first", "in \xEF\xBB\xBF the middle", "\xC0\x80",
                                            "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x81\x8D\x8F\x90\x9D"};
    for (const std::string& t : texts) {
        cli::JsonFacts facts;
        facts.file = t;
        facts.identity = t;
        facts.band = 3;
        facts.frequency = 4294967295LL;
        const std::vector<cli::JsonSetting> one = {{t, "page", t, t, {t, "x"}}, {"n", t, "l", "", {}}};
        EXPECT_EQ(cli::settingsJson(facts, one), qtWrittenJson(facts, one)) << t;
        EXPECT_EQ(cli::settingsJson(facts, {}), qtWrittenJson(facts, {})) << t;
        EXPECT_EQ(cli::shownValue(t).front() == '"' ? cli::shownValue(t) : "", [&] {
            if (cli::shownValue(t).front() != '"') return std::string();
            const std::string doc = qtWrittenJson(cli::JsonFacts{}, {{"n", "p", "l", t, {}}});
            const std::size_t at = doc.find("\"value\": ") + 9;
            return doc.substr(at, doc.find('\n', at) - at);
        }()) << t;
    }
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) {
        const ProgramState made = build(generate(rng, i % 2 == 1));
        const std::string json = cli::showSettingsJson(made, "made.tbl");
        EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(json)).toJson().toStdString(), json) << i;
    }
}
