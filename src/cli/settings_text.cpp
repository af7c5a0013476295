/*
 * Turns a pager's program state into the output of show, as aligned INI-like text or as JSON, and
 * reads the settings fed to apply back into SettingLine records. On the show path, factsOf and
 * shownLines read the state; their results are then either formatted as text or copied into
 * JsonFacts and JsonSetting for settingsJson, which writes the JSON by hand. On the input path,
 * decodeSettingsInput rejects bytes that are not UTF-8, then readSettingsText or readSettingsJson
 * parses, then applySettingLines edits the state. Every stage returns a message string to refuse
 * and nullopt to go on.
 */
#include "cli/settings_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringDecoder>
#include <algorithm>
#include <cstdio>
#include <sstream>

#include "core/editor/codepage.h"
#include "core/editor/frequency_pll.h"
#include "core/files/table_file.h"
#include "core/model/fields.h"
#include "core/model/pager_model.h"
#include "core/messages.h"

namespace ql480::cli {

namespace {

// Text of the image is UTF-8 once converted; anything else is taken as Windows-1252 so that
// what is written is always valid JSON.
QString toQString(std::string_view text) {
    // Decoded in one call: if any sequence is malformed, hasError is set and the whole text is
    // converted from Windows-1252 instead, never a mix of the two.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (!utf8.hasError()) return decoded;
    return QString::fromStdString(cp1252ToUtf8(text));
}

// Whether `text` is UTF-8 as QStringDecoder takes it: well-formed sequences, no overlong form,
// no surrogate, nothing past U+10FFFF.
bool isUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            ++pos;
            continue;
        }
        // The lead byte sets how many continuation bytes follow: 110xxxxx one, 1110xxxx two,
        // 11110xxx three; a stray continuation byte, or 0xF8 and above, gives 0 and fails.
        const int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
        // A sequence cut short by the end of the text fails: a lead byte needing one extra byte
        // must sit at size-2 or earlier.
        if (extra == 0 || pos + static_cast<std::size_t>(extra) >= text.size()) return false;
        char32_t v = c & (extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07);
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(text[pos + static_cast<std::size_t>(k)]);
            if ((b & 0xC0) != 0x80) return false;
            v = (v << 6) | (b & 0x3F);
        }
        // Smallest code point each length may carry; anything below is an overlong form. For
        // example, C0 80 decodes to 0, which is below 0x80, so it is refused.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (v < kMin[extra] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
        pos += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// Appends `text` as a JSON string, as QJsonDocument writes it: UTF-8 kept (a leading
// byte-order mark dropped, as the decoder drops it), text that is not UTF-8 read as
// Windows-1252 (toQString), '"', '\\' and control characters escaped.
void appendJsonString(std::string& out, std::string_view text) {
    std::string converted;
    // Text that fails isUtf8 is converted whole from Windows-1252, as toQString does. A byte-order
    // mark is dropped only from text that is already UTF-8.
    if (!isUtf8(text)) {
        converted = cp1252ToUtf8(text);
        text = converted;
    } else if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        text.remove_prefix(3);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes from 0x20 up, multi-byte UTF-8 included, pass through as they are; only the quote,
        // the backslash and bytes below 0x20 are escaped.
        if (c >= 0x20 && c != '"' && c != '\\') {
            out += ch;
            continue;
        }
        out += '\\';
        switch (c) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case 0x08: out += 'b'; break;
            case 0x0C: out += 'f'; break;
            case 0x0A: out += 'n'; break;
            case 0x0D: out += 'r'; break;
            case 0x09: out += 't'; break;
            default:
                out += "u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
        }
    }
    out += '"';
}

// The JSON string literal of `text`, quotes included.
std::string jsonLiteral(std::string_view text) {
    std::string out;
    appendJsonString(out, text);
    return out;
}

// Decodes the JSON string literal `literal` (quotes included); nullopt when it is none.
std::optional<std::string> fromJsonLiteral(std::string_view literal) {
    QJsonParseError error{};
    // The literal is wrapped in an array so it parses as a document; requiring exactly one string
    // element refuses input such as "a","b", which would otherwise parse.
    const QByteArray wrapped = "[" + QByteArray(literal.data(), static_cast<qsizetype>(literal.size())) + "]";
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1 ||
        !doc.array().at(0).isString())
        return std::nullopt;
    return doc.array().at(0).toString().toStdString();
}

// Where a quoted value ends: the index just past its closing quote, or npos.
std::size_t endOfQuoted(std::string_view s, std::size_t open) {
    // Scanning starts after the opening quote, and a backslash skips the next character, so \"
    // does not close the value. For example, with "a\"b" # x the closing quote is at index 5, so 6
    // is returned.
    for (std::size_t i = open + 1; i < s.size(); ++i) {
        if (s[i] == '\\') ++i;
        else if (s[i] == '"') return i + 1;
    }
    return std::string_view::npos;
}

// An entry of the "settings" array as a refusal quotes it: its name and value, compact.
std::string entryText(const QJsonValue& name, const QJsonValue& value) {
    // The refusal quotes the entry as compact JSON, whatever JSON types name and value had.
    QJsonObject shown;
    shown.insert(QStringLiteral("name"), name);
    shown.insert(QStringLiteral("value"), value);
    return QJsonDocument(shown).toJson(QJsonDocument::Compact).toStdString();
}

std::string lineRefusal(int number, const std::string& text, const std::string& why) {
    return msg::settingsLineRefusal(number, text, why);
}

}  // namespace

std::string shownValue(const std::string& value) {
    // Control characters stored in a prompt are escaped rather than sent to the terminal.
    const bool control = std::any_of(value.begin(), value.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    // The value is quoted whenever bare text would read back differently through readSettingsText,
    // which trims blanks, cuts at '#' and takes a leading '"' as the start of a quoted value. For
    // example, " On" keeps its quotes in the show.
    if (value.empty() || control || value.front() == ' ' || value.back() == ' ' ||
        value.find_first_of("\"#") != std::string::npos)
        return jsonLiteral(value);
    return value;
}

// Every physical line is numbered from 1, blank and comment lines included, so refusals point at
// the right line. The first refusal is returned, and lines read before it stay in out.
std::optional<std::string> readSettingsText(std::string_view text, std::vector<SettingLine>& out) {
    bool inFileSection = false;
    int number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        // After a last line with no newline, pos passes size and ends the loop.
        pos = end + 1;
        ++number;
        // For CRLF input, the carriage return is dropped before trimming.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::string line = trimmed(raw);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            // The facts about the file are shown, not set.
            inFileSection = line == "[File]";
            continue;
        }
        // The [File] lines of a show have no '=' and would be refused, so skipping that section
        // lets show output be read back. Any other header, such as a page name, only ends the
        // [File] section.
        if (inFileSection) continue;
        const std::size_t eq = line.find('=');
        const std::string name = eq == std::string::npos ? std::string() : trimmed(line.substr(0, eq));
        // A missing '=' leaves name empty. Names with blanks, quotes or '#' are refused.
        if (name.empty() || name.find_first_of(" \t\"#") != std::string::npos)
            return lineRefusal(number, line, msg::kExpectedNameValue);
        const std::string rest = trimmed(line.substr(eq + 1));
        std::string value;
        // A quoted value must be one complete JSON string literal, followed by nothing or a '#'
        // comment. For example, "a#b" # note gives a#b, while "abc" x is refused.
        if (!rest.empty() && rest.front() == '"') {
            const std::size_t close = endOfQuoted(rest, 0);
            const std::optional<std::string> decoded =
                close == std::string::npos ? std::nullopt : fromJsonLiteral(std::string_view(rest).substr(0, close));
            const std::string after = close == std::string::npos ? std::string() : trimmed(rest.substr(close));
            if (!decoded || (!after.empty() && after.front() != '#'))
                return lineRefusal(number, line, msg::kIncompleteQuotedValue);
            value = *decoded;
        } else {
            // A bare value ends at the first '#', so a#b reads as a.
            value = trimmed(rest.substr(0, rest.find('#')));
        }
        out.push_back({number, line, name, value});
    }
    return std::nullopt;
}

// The input must be an object whose "settings" array holds objects with string "name" and "value".
// Other keys, such as choices or the file facts of a JSON show, are ignored.
std::optional<std::string> readSettingsJson(std::string_view json, std::vector<SettingLine>& out) {
    const QByteArray bytes(json.data(), static_cast<qsizetype>(json.size()));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        // Qt reports a byte offset; counting the newlines before it gives a 1-based line, so an
        // error in the third line reports 3.
        const int line = static_cast<int>(bytes.left(error.offset).count('\n')) + 1;
        return msg::notJson(error.errorString().toStdString(), line);
    }
    const QJsonValue settings = doc.isObject() ? doc.object().value(QStringLiteral("settings")) : QJsonValue();
    if (!settings.isArray()) return std::string(msg::kExpectedShowJson);
    const QJsonArray entries = settings.toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries.at(i).toObject();
        const QJsonValue name = entry.value(QStringLiteral("name")), value = entry.value(QStringLiteral("value"));
        // Entries are numbered from 1 in array order; these numbers are the line numbers that
        // refusals quote.
        const int number = static_cast<int>(i) + 1;
        if (!entries.at(i).isObject() || !name.isString() || !value.isString())
            return msg::badJsonEntry(number, entryText(name, value));
        // The entry's text is made only for a refusal (jsonEntryText): most entries never need it.
        out.push_back({number, {}, name.toString().toStdString(), value.toString().toStdString()});
    }
    return std::nullopt;
}

std::string settingsJson(const JsonFacts& facts, const std::vector<JsonSetting>& settings) {
    // Written by hand, byte for byte as QJsonDocument::toJson(Indented) writes the same
    // document (keys in order, four blanks a level), which took most of a show's time.
    std::string out;
    out.reserve(256 + settings.size() * 160);
    // Each key is indented four blanks per level and written raw, so names passed here must need
    // no escaping.
    auto key = [&](int level, const char* name) {
        out.append(static_cast<std::size_t>(4 * level), ' ');
        out += '"';
        out += name;
        out += "\": ";
    };
    auto text = [&](const std::string& value) { appendJsonString(out, value); };
    auto number = [&](long long v) { out += std::to_string(v); };
    out += "{\n";
    // Top-level keys are written in alphabetical order, the order QJsonObject keeps. That puts
    // settings between promptLanguageCode and textLanguageCode and leaves textLanguageCode last,
    // with no comma.
    key(1, "band"), number(facts.band), out += ",\n";
    key(1, "bandText"), text(facts.bandText), out += ",\n";
    key(1, "baseFrequency"), number(facts.baseFrequency), out += ",\n";
    key(1, "channelStep"), text(facts.channelStep), out += ",\n";
    key(1, "checksum"), text(facts.checksum), out += ",\n";
    key(1, "file"), text(facts.file), out += ",\n";
    key(1, "frequency"), number(facts.frequency), out += ",\n";
    key(1, "identity"), text(facts.identity), out += ",\n";
    key(1, "logoCode"), number(facts.logoCode), out += ",\n";
    key(1, "promptLanguageCode"), number(facts.promptLanguageCode), out += ",\n";
    key(1, "settings"), out += "[\n";
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const JsonSetting& st = settings[i];
        out += "        {\n";
        // choices is left out when a setting has none; when present it comes first in the object,
        // being first alphabetically.
        if (!st.choices.empty()) {
            key(3, "choices"), out += "[\n";
            for (std::size_t k = 0; k < st.choices.size(); ++k) {
                out += "                ";
                text(st.choices[k]);
                out += k + 1 < st.choices.size() ? ",\n" : "\n";
            }
            out += "            ],\n";
        }
        key(3, "label"), text(st.label), out += ",\n";
        key(3, "name"), text(st.name), out += ",\n";
        key(3, "page"), text(st.page), out += ",\n";
        key(3, "value"), text(st.value), out += "\n";
        // Only the last object is closed without a trailing comma.
        out += i + 1 < settings.size() ? "        },\n" : "        }\n";
    }
    out += "    ],\n";
    key(1, "textLanguageCode"), number(facts.textLanguageCode), out += "\n";
    out += "}\n";
    return out;
}

namespace {

constexpr const char* kBytesPage = "Bytes";

// The value is masked to 16 bits so the result is always four uppercase hex digits; for example,
// 0x1A2B3 gives A2B3.
std::string hex4(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
    return buf;
}

// The value counts 100 Hz units, 10000 to a MHz; for example, 4573500 gives 457.3500 MHz.
std::string mhz(std::uint32_t hundredHz) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u.%04u MHz", hundredHz / 10000, hundredHz % 10000);
    return buf;
}

// One line of the show: the setting's name, page, label and choices where the table has it.
struct ShownLine {
    std::string name, page, label, value;
    std::vector<std::string> choices;
};

// One line per entry of configurationLines, in that order. A name found in the model's table takes
// its page, label and choices. kRestName gets a fixed label and the choices kRestStartUp or kept
// but stays on the Bytes page. Any other name goes on Bytes with no label or choices.
std::vector<ShownLine> shownLines(const ProgramState& s) {
    std::vector<ShownLine> out;
    for (const SettingLine& l : configurationLines(s)) {
        ShownLine line{l.name, kBytesPage, "", l.value, {}};
        if (const Setting* st = findSetting(s.model(), l.name)) {
            line.page = st->page;
            line.label = trimmed(st->label);
            line.choices = st->choices;
        } else if (l.name == kRestName) {
            line.label = msg::kRestLabel;
            line.choices = {kRestStartUp, "kept"};
        }
        out.push_back(std::move(line));
    }
    return out;
}

struct FileFacts {
    std::string identity, bandText, stepText;
    unsigned storedChecksum = 0, computedChecksum = 0;
    std::uint32_t frequency = 0, baseFrequency = 0;
    int band = 0, textLanguage = 0, promptLanguage = 0, logo = 0;
};

FileFacts factsOf(const ProgramState& s) {
    const PagerImage& img = s.image;
    const auto& pager = s.model();
    FileFacts f;
    f.identity = cp1252ToUtf8(img.text(pager.identity.address, pager.identity.length));
    // The stored checksum is the two bytes ending at img.last(), read big-endian. It is only
    // compared with fileChecksum, never rewritten here.
    f.storedChecksum = img.getBE(img.last() - 1, 2);
    f.computedChecksum = pager.fileChecksum(img);
    f.frequency = fields::frequency.get(img);
    f.baseFrequency = fields::baseFrequency.get(img);
    f.textLanguage = fields::textLanguage.get(img);
    f.promptLanguage = fields::promptLanguage.bits.get(img);
    f.logo = fields::logo.bits.get(img);
    // The editor's band and step indexes are clamped before they index the model's tables; for
    // example, band 7 with 3 bands uses index 2. The step text stays empty unless the editor shows
    // the step.
    f.band = std::clamp(s.editor.band, 0, pager.bandCount() - 1);
    f.bandText = pager.bands.at(static_cast<std::size_t>(f.band)).text;
    const int step = std::clamp(s.editor.channelStep, 0, model::kStepCount - 1);
    if (s.editor.channelStepVisible) f.stepText = pager.stepItems.at(static_cast<std::size_t>(step));
    return f;
}

}  // namespace

std::string showSettingsText(const ProgramState& s, const std::string& path) {
    const FileFacts f = factsOf(s);
    std::ostringstream out;
    out << "[File]\n"
        << "  path        " << path << "\n"
        << "  identity    " << trimmed(f.identity) << "\n"
        << "  checksum    " << hex4(f.storedChecksum)
        << (f.storedChecksum == f.computedChecksum ? "" : msg::kChecksumMismatch) << "\n"
        << "  band        " << f.bandText;
    // The step is printed only when this band selects its step by channel and a step text was
    // found.
    if (stepSelectorOf(s.model(), f.band) == StepSelector::Channel && !f.stepText.empty()) out << ", step " << f.stepText;
    out << "\n"
        << "  frequency   " << mhz(f.frequency) << " (base " << mhz(f.baseFrequency) << ")\n"
        << "  languages   text code " << f.textLanguage << ", prompt code " << f.promptLanguage << ", logo code "
        << f.logo << "\n";
    const std::vector<ShownLine> lines = shownLines(s);
    // Grouped as the window's pages, in the order each page first appears; the bytes last.
    std::vector<std::string> pages;
    std::size_t width = 0;
    for (const auto& l : lines) {
        if (std::find(pages.begin(), pages.end(), l.page) == pages.end()) pages.push_back(l.page);
        // width is the longest name across all pages, so the '=' signs line up through the whole
        // show.
        width = std::max(width, l.name.size());
    }
    for (const auto& page : pages) {
        out << "\n[" << page << "]\n";
        for (const auto& l : lines) {
            if (l.page != page) continue;
            const std::string value = shownValue(l.value);
            std::string line = "  " + l.name + std::string(width - l.name.size(), ' ') + " = " + value;
            if (!l.label.empty()) {
                // Values are padded to 20 characters before the label comment, and longer values
                // push it right; for example, a 5-character value gets 15 blanks, then "  #
                // label".
                if (value.size() < 20) line += std::string(20 - value.size(), ' ');
                line += "  # " + l.label;
            }
            out << line << "\n";
        }
    }
    return out.str();
}

// Uses the same facts and lines as the text show, but the checksum is given as stored with no
// mismatch note. The step text is included whatever the band's step selector is.
std::string showSettingsJson(const ProgramState& s, const std::string& path) {
    const FileFacts f = factsOf(s);
    JsonFacts facts;
    facts.file = path;
    facts.identity = f.identity;
    facts.checksum = hex4(f.storedChecksum);
    facts.band = f.band;
    facts.bandText = f.bandText;
    facts.channelStep = f.stepText;
    facts.frequency = f.frequency;
    facts.baseFrequency = f.baseFrequency;
    facts.textLanguageCode = f.textLanguage;
    facts.promptLanguageCode = f.promptLanguage;
    facts.logoCode = f.logo;
    std::vector<JsonSetting> listed;
    for (const ShownLine& l : shownLines(s)) listed.push_back({l.name, l.page, l.label, l.value, l.choices});
    return settingsJson(facts, listed);
}

std::optional<std::string> decodeSettingsInput(std::string& content) {
    // The byte-order mark is stripped in place, so the parsers never see it. The rest is then
    // checked by the same rules as isUtf8.
    if (content.rfind("\xEF\xBB\xBF", 0) == 0) content.erase(0, 3);
    int line = 1;
    for (std::size_t pos = 0; pos < content.size();) {
        const auto c = static_cast<unsigned char>(content[pos]);
        if (c == '\n') ++line;
        if (c < 0x80) {
            ++pos;
            continue;
        }
        // A well-formed sequence: its lead byte, continuation bytes, no overlong form, no surrogate.
        const int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
        // ok carries any failure to one exit, so a malformed or truncated sequence is reported
        // with its lead byte c and the line it sits on.
        bool ok = extra > 0 && pos + static_cast<std::size_t>(extra) < content.size();
        char32_t v = c & (extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07);
        for (int k = 1; ok && k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(content[pos + static_cast<std::size_t>(k)]);
            ok = (b & 0xC0) == 0x80;
            v = (v << 6) | (b & 0x3F);
        }
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (ok) ok = v >= kMin[extra] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF);
        if (!ok) {
            return msg::notUtf8(c, line);
        }
        pos += static_cast<std::size_t>(extra) + 1;
    }
    return std::nullopt;
}

std::optional<std::string> applySettingsInput(ProgramState& s, std::string content, bool json, const std::string& where,
                                              std::vector<std::string>& notes) {
    // Decoding and parsing refusals come before any call to applySettingLines, so they leave s as
    // it was. Each refusal is prefixed with where, and notes is set only on success.
    if (auto bad = decodeSettingsInput(content)) return where + " " + *bad;
    std::vector<SettingLine> lines;
    if (auto refused = json ? readSettingsJson(content, lines) : readSettingsText(content, lines))
        return where + " " + *refused;
    const ApplyResult r = applySettingLines(s, lines);
    if (!r.ok) {
        // refusedLine indexes lines, while l.line is the number that gets quoted. JSON entries
        // keep no text, so the quoted entry is rebuilt from its name and value.
        const SettingLine& l = lines.at(static_cast<std::size_t>(r.refusedLine));
        const std::string text =
            json ? entryText(QJsonValue(toQString(l.name)), QJsonValue(toQString(l.value))) : l.text;
        return msg::settingsInputRefusal(where, json, l.line, text, r.why);
    }
    notes = r.notes;
    return std::nullopt;
}

}  // namespace ql480::cli
