#include "cli/settings_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringDecoder>
#include <algorithm>

#include "core/editor/codepage.h"

namespace ql480::cli {

namespace {

// Text of the image is UTF-8 once converted; anything else is taken as Windows-1252 so that
// what is written is always valid JSON.
QString toQString(std::string_view text) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (!utf8.hasError()) return decoded;
    return QString::fromStdString(cp1252ToUtf8(text));
}

std::string trimmed(std::string_view s) { return settingtext::trimmed(s); }

// The JSON string literal of `text`, quotes included.
std::string jsonLiteral(std::string_view text) {
    const QByteArray array = QJsonDocument(QJsonArray{toQString(text)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2).toStdString();  // without the brackets
}

// Decodes the JSON string literal `literal` (quotes included); nullopt when it is none.
std::optional<std::string> fromJsonLiteral(std::string_view literal) {
    QJsonParseError error{};
    const QByteArray wrapped = "[" + QByteArray(literal.data(), static_cast<qsizetype>(literal.size())) + "]";
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1 ||
        !doc.array().at(0).isString())
        return std::nullopt;
    return doc.array().at(0).toString().toStdString();
}

// Where a quoted value ends: the index just past its closing quote, or npos.
std::size_t endOfQuoted(std::string_view s, std::size_t open) {
    for (std::size_t i = open + 1; i < s.size(); ++i) {
        if (s[i] == '\\') ++i;
        else if (s[i] == '"') return i + 1;
    }
    return std::string_view::npos;
}

std::string lineRefusal(int number, const std::string& text, const std::string& why) {
    return "line " + std::to_string(number) + ": " + text + "\n" + why;
}

}  // namespace

std::string shownValue(const std::string& value) {
    // Control characters stored in a prompt are escaped rather than sent to the terminal.
    const bool control = std::any_of(value.begin(), value.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    if (value.empty() || control || value.front() == ' ' || value.back() == ' ' ||
        value.find_first_of("\"#") != std::string::npos)
        return jsonLiteral(value);
    return value;
}

std::optional<std::string> readSettingsText(std::string_view text, std::vector<SettingLine>& out) {
    bool inFileSection = false;
    int number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::string line = trimmed(raw);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            // The facts about the file are shown, not set.
            inFileSection = line == "[File]";
            continue;
        }
        if (inFileSection) continue;
        const std::size_t eq = line.find('=');
        const std::string name = eq == std::string::npos ? std::string() : trimmed(line.substr(0, eq));
        if (name.empty() || name.find_first_of(" \t\"#") != std::string::npos)
            return lineRefusal(number, line, "Expected name = value.");
        const std::string rest = trimmed(line.substr(eq + 1));
        std::string value;
        if (!rest.empty() && rest.front() == '"') {
            const std::size_t close = endOfQuoted(rest, 0);
            const std::optional<std::string> decoded =
                close == std::string::npos ? std::nullopt : fromJsonLiteral(std::string_view(rest).substr(0, close));
            const std::string after = close == std::string::npos ? std::string() : trimmed(rest.substr(close));
            if (!decoded || (!after.empty() && after.front() != '#'))
                return lineRefusal(number, line, "The value in double quotes is not a complete JSON string.");
            value = *decoded;
        } else {
            value = trimmed(rest.substr(0, rest.find('#')));
        }
        out.push_back({number, line, name, value});
    }
    return std::nullopt;
}

std::optional<std::string> readSettingsJson(std::string_view json, std::vector<SettingLine>& out) {
    const QByteArray bytes(json.data(), static_cast<qsizetype>(json.size()));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        const int line = static_cast<int>(bytes.left(error.offset).count('\n')) + 1;
        return "not JSON: " + error.errorString().toStdString() + " on line " + std::to_string(line) + ".";
    }
    const QJsonValue settings = doc.isObject() ? doc.object().value(QStringLiteral("settings")) : QJsonValue();
    if (!settings.isArray()) return std::string("Expected the JSON of `ql480 show --json`: an object with a \"settings\" array.");
    const QJsonArray entries = settings.toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries.at(i).toObject();
        const QJsonValue name = entry.value(QStringLiteral("name")), value = entry.value(QStringLiteral("value"));
        QJsonObject shown;
        shown.insert(QStringLiteral("name"), name);
        shown.insert(QStringLiteral("value"), value);
        const std::string text = QJsonDocument(shown).toJson(QJsonDocument::Compact).toStdString();
        const int number = static_cast<int>(i) + 1;
        if (!entries.at(i).isObject() || !name.isString() || !value.isString())
            return "entry " + std::to_string(number) + " of \"settings\": " + text +
                   "\nExpected an object with the strings \"name\" and \"value\".";
        out.push_back({number, text, name.toString().toStdString(), value.toString().toStdString()});
    }
    return std::nullopt;
}

std::string settingsJson(const JsonFacts& facts, const std::vector<JsonSetting>& settings) {
    auto text = [](const std::string& s) { return QJsonValue(toQString(s)); };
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
    for (const JsonSetting& s : settings) {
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

}  // namespace ql480::cli
