// `ql480 apply`: the settings `show` prints, as text or JSON, applied to a file through the
// window's rules, all or nothing.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>

#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "core/messages.h"
#include "support/program_run.h"
#include "support/row_names.h"
#include "support/test_support.h"

using namespace ql480::test;
namespace msg = ql480::msg;
namespace fs = std::filesystem;

namespace {

// A base for the fixtures. Each fixture instance, that is each test and each parameter row, gets
// its own folder. Tests therefore pass bare names like "made.tbl" and read them back with bytes().
class CliRunner {
public:
    // Runs ql480 in the test folder; `input` (optional) is given on standard input.
    ProgramRun ql480(const std::vector<std::string>& args, const std::string& input = {}) {
        RunOptions options;
        options.folder = dir.path();
        options.input = input;
        // QL480_BINARY_DIR joins the literal path as an adjacent string literal. The command-line
        // binary must already be built at that place when the tests run.
        return runProgram(QL480_BINARY_DIR "/src/cli/ql480", args, options);
    }
    // Reads the whole file as raw bytes, so the comparisons below catch a difference in any byte
    // of the table file.
    std::vector<std::uint8_t> bytes(const std::string& name) { return readFileBytes(dir / name); }

    TempDir dir;
};

// Sets the value of setting `name` in the text `show` printed.
std::string withTextValue(const std::string& text, const std::string& name, const std::string& value) {
    // Matches a line that starts the text or follows a newline, then two blanks, the name with
    // each dot escaped, one or more blanks and '='. For "step" the pattern is (^|\n)  step
    // +=[^\n]*. It matches "  step   = 6.25KHz" but not "  step.x = 1", since a blank must follow
    // the name. Without multiline mode, '^' only matches the start of the text, hence the \n
    // alternative.
    const std::regex line("(^|\n)  " + std::regex_replace(name, std::regex(R"([.])"), R"(\.)") + " +=[^\n]*");
    // Only the first match is replaced. $1 puts back the captured newline, so the line count stays
    // the same. The new line has one blank before '=', which apply accepts, since it takes any
    // spacing around '='. If the name is absent, the text comes back unchanged.
    return std::regex_replace(text, line, "$1  " + name + " = " + value, std::regex_constants::format_first_only);
}

// Sets the value of setting `name` in the JSON `show --json` printed.
std::string withJsonValue(const std::string& json, const std::string& name, const std::string& value) {
    // Qt JSON containers are values. The entry, the array and the object are each changed and then
    // written back in turn (replace, then insert); changing entry alone would leave doc as it was.
    QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    QJsonArray settings = doc.value("settings").toArray();
    // Every entry with a matching name is changed, not just the first. The value is always stored
    // as a JSON string.
    for (qsizetype i = 0; i < settings.size(); ++i) {
        QJsonObject entry = settings.at(i).toObject();
        if (entry.value("name").toString().toStdString() != name) continue;
        entry.insert("value", QString::fromStdString(value));
        settings.replace(i, entry);
    }
    doc.insert("settings", settings);
    // Serialized again with QJsonDocument's default indented form; only the content of show's
    // output is carried over, not its layout.
    return QJsonDocument(doc).toJson().toStdString();
}

// A configuration made with `new FILE EDITS...`. `selections` are the window's own selections
// that the file does not keep (the firmware generation, the "Auto" step): the text says them
// by an edit, as a dealer writes them for such a pager.
struct Configuration {
    // Row name, used for the test names and for failure output.
    std::string name;
    // Passed in order after "new made.tbl". Order matters where one edit switches off a menu
    // another edit needed.
    std::vector<std::string> edits;
    // Keyed by the setting name as show prints it, for example "step" mapped to "Auto". The
    // overrides are applied in the map's key order.
    std::map<std::string, std::string> selections;
};

// Each row runs twice, as text and as JSON. Rows whose edits hold step=Auto or legacy=1 repeat
// them in selections. "hidden_zoom_and_tone" turns menu.zoom on, sets zoom and turns it off again,
// so the zoom value must survive show and apply while its menu is off.
const std::vector<Configuration> kConfigurations = {
    {"start_up", {}, {}},
    // Every band and step.
    {"band_929_932MHz", {"band=0", "freq=9310125"}, {}},
    {"band_400_499MHz", {"band=1", "freq=4500000"}, {}},
    {"band_130_180MHz_5KHz", {"band=2", "step=5KHz", "freq=1625000"}, {}},
    {"band_130_180MHz_6_25KHz", {"band=2", "step=6.25KHz", "freq=1530125"}, {}},
    {"band_130_180MHz_auto", {"band=2", "step=Auto", "freq=1530125"}, {{"step", "Auto"}}},
    {"band_RoHS_5KHz", {"band=3", "step=5KHz", "freq=1530000"}, {}},
    {"band_RoHS_6_25KHz", {"band=3", "step=6.25KHz", "freq=1530125"}, {}},
    {"band_RoHS_auto", {"band=3", "step=Auto", "freq=1530125"}, {{"step", "Auto"}}},
    // Firmware below 5.0.
    {"legacy_929_932MHz", {"legacy=1", "band=0", "freq=9310125"}, {{"legacy", "1"}}},
    {"legacy_130_180MHz_6_25KHz", {"legacy=1", "band=2", "step=6.25KHz", "freq=1530125"}, {{"legacy", "1"}}},
    {"legacy_RoHS_6_25KHz", {"legacy=1", "band=3", "step=6.25KHz", "freq=1530125"}, {{"legacy", "1"}}},
    {"legacy_RoHS_auto", {"legacy=1", "band=3", "step=Auto", "freq=1530125"}, {{"legacy", "1"}, {"step", "Auto"}}},
    // Every language, with prompt texts of their own, and the logos.
    {"english_small_logo", {"logo=English(Small)", "prompt.0=WELCOME", "prompt.7=  two  blanks  "}, {}},
    {"spanish", {"language=Spainish", "logo=Spainish", "prompt.3=Señal"}, {}},
    {"french", {"language=French", "logo=French", "prompt.4=Reçu à midi"}, {}},
    {"german", {"language=German", "logo=German", "prompt.5=Grüße"}, {}},
    {"danish", {"language=Danish", "logo=Danish", "prompt.6=Blåbær"}, {}},
    {"swedish", {"language=Swedish", "logo=Swedish", "prompt.8=Hälsning"}, {}},
    // Texts that need quoting, source prompts in use.
    {"quoted_prompts", {"prompt.9=say \"hi\"", "prompt.10=No. #1", "prompt.11=;semi"}, {}},
    {"source_forward",
     {"source=Forward", "source.33=on", "prompt.33=ALPHA", "source.40=on", "prompt.40=  BETA #2"},
     {}},
    {"source_backward", {"source=Backward", "source.64=on", "prompt.64=LAST"}, {}},
    // Capcodes, function bits, alerts and options.
    {"capcodes_and_options",
     {"capcode1=1000", "capcode2=2000", "capcode2.on=on", "capcode8=2097151", "capcode8.on=on",
      "capcode1.disp.B=Tone Only", "capcode3.type.C=Group", "capcode4.pri.D=on", "alert.pg=32 sec",
      "alert.m3=16 sec", "battery.high=1.58V", "menu.alert=on", "tone=Vibration", "menu.zoom=on", "zoom=Zoom In",
      "slc=60 seconds", "orc=Disable", "baud=2400", "one_message_only=on", "bandwidth=WB", "password=1234",
      "contrast=6", "paging_display=Direct", "date_display=dd-mm-yy"},
     {}},
    // Zoom and tone kept while the pager's menu lets its user choose them.
    {"hidden_zoom_and_tone",
     {"menu.zoom=on", "zoom=Zoom In", "menu.zoom=off", "menu.alert=on", "tone=Tone 3", "menu.alert=off"},
     {}},
};

struct RoundTrip {
    Configuration configuration;
    // True runs both show and apply with --json; false uses the text form.
    bool json;
};

// Prints, for example, "band_400_499MHz json" in failure output. The test name itself comes from
// roundTripName.
void PrintTo(const RoundTrip& r, std::ostream* os) { *os << r.configuration.name << (r.json ? " json" : " text"); }

// Inherits CliRunner as protected, so the test body reaches ql480, dir and bytes as members.
class ApplyRoundTrip : public ::testing::TestWithParam<RoundTrip>, protected CliRunner {};

// show -> apply on a new file -> the same bytes.
TEST_P(ApplyRoundTrip, ShowThenApplyOnANewFileGivesTheSameBytes) {
    const Configuration& c = GetParam().configuration;
    const bool json = GetParam().json;
    // Builds "new made.tbl EDITS..."; the edits are applied in the order given.
    std::vector<std::string> made{"new", "made.tbl"};
    made.insert(made.end(), c.edits.begin(), c.edits.end());
    const ProgramRun m = ql480(made);
    // Stops here, because without made.tbl every later comparison means nothing; stderr is shown
    // with the failure.
    ASSERT_EQ(m.rc, 0) << m.err;

    // The settings come from show of made.tbl itself, so the test checks that show and apply
    // agree, not a text written by hand.
    ProgramRun shown = ql480(json ? std::vector<std::string>{"show", "made.tbl", "--json"}
                           : std::vector<std::string>{"show", "made.tbl"});
    ASSERT_EQ(shown.rc, 0) << shown.err;
    std::string settings = shown.out;
    for (const auto& [name, value] : c.selections)
        settings = json ? withJsonValue(settings, name, value) : withTextValue(settings, name, value);
    // Written to "settings" in the test folder, the relative name apply is given below.
    writeFileText(dir / "settings", settings);

    // A fresh file made with no edits. Any setting that show left out, or that apply dropped,
    // makes its bytes differ from made.tbl.
    ASSERT_EQ(ql480({"new", "again.tbl"}).rc, 0);
    std::vector<std::string> apply{"apply", "again.tbl", "settings"};
    if (json) apply.push_back("--json");
    const ProgramRun applied = ql480(apply);
    ASSERT_EQ(applied.rc, 0) << applied.err;
    // Whole files compared byte for byte.
    EXPECT_EQ(bytes("again.tbl"), bytes("made.tbl"));
    // Applied once more it changes nothing.
    ASSERT_EQ(ql480(apply).rc, 0);
    EXPECT_EQ(bytes("again.tbl"), bytes("made.tbl"));
}

// Two instances per configuration, text then JSON. The 24 configurations give 48 tests.
std::vector<RoundTrip> roundTrips() {
    std::vector<RoundTrip> all;
    for (const auto& c : kConfigurations)
        for (bool json : {false, true}) all.push_back({c, json});
    return all;
}

// Gives names like "legacy_RoHS_auto_json". The suffix keeps the two formats of one configuration
// apart, so configuration names must be unique and use only letters, digits and underscores.
std::string roundTripName(const ::testing::TestParamInfo<RoundTrip>& info) {
    return info.param.configuration.name + (info.param.json ? "_json" : "_text");
}

INSTANTIATE_TEST_SUITE_P(Configurations, ApplyRoundTrip, ::testing::ValuesIn(roundTrips()), roundTripName);

// One bad line among good ones: nothing changes, and the line is named with its number.
struct BadLine {
    std::string name;
    // Show's line for this setting is found by "\n  NAME " and replaced whole.
    std::string replaces;  // the setting whose line it takes the place of
    // Leading blanks stay in the input but are trimmed from the expected echo of the line.
    std::string line;
    std::string message;  // the reason given after the line; "@band" stands for the band line's number
};

void PrintTo(const BadLine& b, std::ostream* os) { *os << b.name; }

class ApplyBadLine : public ::testing::TestWithParam<BadLine>, protected CliRunner {};

// The target holds capcode1=4242 and the source's text differs from it in band, frequency,
// language and contrast. Any good line applied before the refusal would change target.tbl's bytes,
// so unchanged bytes show that apply is all or nothing.
TEST_P(ApplyBadLine, ChangesNothingAndNamesTheLine) {
    ASSERT_EQ(ql480({"new", "target.tbl", "capcode1=4242"}).rc, 0);
    ASSERT_EQ(ql480({"new", "source.tbl", "band=0", "freq=9310125", "language=German", "contrast=7"}).rc, 0);
    std::string text = ql480({"show", "source.tbl"}).out;
    // If the search fails, npos + 1 wraps to 0, which the next assertion catches. Otherwise at is
    // the first blank of the line, just past the newline.
    const std::size_t at = text.find("\n  " + GetParam().replaces + " ") + 1;
    ASSERT_NE(at, 0u);
    // Only that one line is swapped, so the line count stays the same and the numbers computed
    // below match what apply counts.
    const std::size_t end = text.find('\n', at);
    text.replace(at, end - at, GetParam().line);
    // Line numbers in the text.
    auto lineAt = [&](std::size_t pos) {
        int number = 1;
        for (std::size_t i = 0; i < pos; ++i) number += text[i] == '\n';
        return number;
    };
    const int number = lineAt(at);
    std::string message = GetParam().message;
    if (const std::size_t token = message.find("@band"); token != std::string::npos)
        message.replace(token, 5, std::to_string(lineAt(text.find("[Freq. & Codes]\n")) + 1));
    const auto before = bytes("target.tbl");

    // "-" makes apply read standard input, fed here from text; the error then names the source
    // "standard input".
    const ProgramRun r = ql480({"apply", "target.tbl", "-"}, text);
    // A refused input exits with 1, while usage errors exit with 2.
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, "");
    std::string shownLine = GetParam().line;
    while (!shownLine.empty() && shownLine.front() == ' ') shownLine.erase(0, 1);
    // Stderr must be exactly: the "ql480: " prefix, the source name, the line number, the line, a
    // newline, the reason and a final newline.
    EXPECT_EQ(r.err, "ql480: standard input line " + std::to_string(number) + ": " + shownLine + "\n" + message + "\n");
    EXPECT_EQ(bytes("target.tbl"), before);
}

// given_twice puts "band = 0" in place of the password line, so band appears twice and the error
// points back to the first band line. The capcode 99999999 is above the limit of 2097151.
const BadLine kBadLines[] = {
    {"refused_by_the_rule", "password", "  password              = 12a4", msg::kNotDecimal},
    {"capcode_out_of_range", "capcode1", "  capcode1 = 99999999  # too big",
     msg::kCapcodeRange},
    {"unknown_name", "password", "  pasword = 1234",
     "Unknown setting \"pasword\" (`ql480 show FILE` lists the names)."},
    {"no_equals_sign", "password", "  password 1234", "Expected name = value."},
    {"unfinished_quotes", "password", "  password = \"1234", "The value in double quotes is not a complete JSON string."},
    {"not_an_item", "baud", "  baud = 4800",
     "\"4800\" is not an item of POCSAG Signal Baud Rate; the items are \"512 bps\", \"1200 bps\", \"2400 bps\"."},
    {"given_twice", "password", "  band = 0", "\"band\" is given twice; first on line @band."},
};

INSTANTIATE_TEST_SUITE_P(Lines, ApplyBadLine, ::testing::ValuesIn(kBadLines), RowName());

class Apply : public ::testing::Test, protected CliRunner {};

// Covers comments starting with '#' and ';', headings in brackets, a blank line, comments after a
// value, a quoted value with JSON escapes in which '#' is text, a "\r\n" ending, and a value right
// after '=' with no blank.
TEST_F(Apply, ReadsCommentsHeadingsAndQuotedValuesByHand) {
    ASSERT_EQ(ql480({"new", "x.tbl"}).rc, 0);
    const std::string text =
        "# a dealer's configuration\n"
        "; older comment style\n"
        "[Freq. & Codes]\n"
        "capcode1 = 1000   # the first pager\n"
        "\n"
        "[Prompts Edit]\n"
        "prompt.3 = \" # not \\\"quoted\\\"\"  # a comment\n"
        "prompt.4 =Plain text\r\n";
    const ProgramRun r = ql480({"apply", "x.tbl", "-"}, text);
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string shown = ql480({"show", "x.tbl"}).out;
    // Show pads names to a column and writes the capcode with seven digits, so 1000 reads back as
    // "0001000". The trailing blank in the needle makes sure the value ends there and is not the
    // start of a longer one.
    EXPECT_NE(shown.find("  capcode1              = 0001000 "), std::string::npos) << shown;
    // The prompt reads back quoted and escaped, just as it was written in the input.
    EXPECT_NE(shown.find(R"(  prompt.3              = " # not \"quoted\"")"), std::string::npos) << shown;
    // The "\r" is gone and the missing blank after '=' made no difference.
    EXPECT_NE(shown.find("  prompt.4              = Plain text "), std::string::npos) << shown;
}

TEST_F(Apply, JsonEntryThatIsNotAStringIsNamed) {
    ASSERT_EQ(ql480({"new", "x.tbl"}).rc, 0);
    const auto before = bytes("x.tbl");
    const ProgramRun r = ql480({"apply", "x.tbl", "-", "--json"},
                        R"({"settings": [{"name": "contrast", "value": "6"}, {"name": "password", "value": 1234}]})");
    EXPECT_EQ(r.rc, 1);
    // The refused entry is echoed without blanks and counted from one. The file stays unchanged
    // even though entry 1 was valid.
    EXPECT_EQ(r.err, "ql480: standard input entry 2 of \"settings\": {\"name\":\"password\",\"value\":1234}\n"
                     "Expected an object with the strings \"name\" and \"value\".\n");
    EXPECT_EQ(bytes("x.tbl"), before);
    const ProgramRun broken = ql480({"apply", "x.tbl", "-", "--json"}, "{\"settings\": [\n{\"name\": }");
    EXPECT_EQ(broken.rc, 1);
    EXPECT_NE(broken.err.find("not JSON: "), std::string::npos) << broken.err;
    EXPECT_NE(broken.err.find(" on line 2."), std::string::npos) << broken.err;
    EXPECT_EQ(bytes("x.tbl"), before);
}

TEST_F(Apply, UsageAndMissingFiles) {
    // Exit code 2 for usage errors: a missing settings argument, or an unknown option such as
    // --yaml.
    EXPECT_EQ(ql480({"apply", "x.tbl"}).rc, 2);
    EXPECT_EQ(ql480({"apply", "x.tbl", "s.txt", "--yaml"}).rc, 2);
    ASSERT_EQ(ql480({"new", "x.tbl"}).rc, 0);
    const ProgramRun missing = ql480({"apply", "x.tbl", "nosuch.txt"});
    EXPECT_EQ(missing.rc, 1);
    // A settings file that cannot be read gives exit code 1 and this exact line on stderr.
    EXPECT_EQ(missing.err, "ql480: cannot read nosuch.txt\n");
    // A missing target file is refused with 1 even when the input is empty.
    EXPECT_EQ(ql480({"apply", "nosuch.tbl", "-"}, "").rc, 1);
}

// The JSON is valid and holds every setting with its value, as `show` lists them.
TEST_F(Apply, ShowJsonIsWellFormedWithEveryText) {
    // With no shell involved, the quote and the backslash reach the program as they stand, and
    // show --json must escape them.
    ASSERT_EQ(ql480({"new", "x.tbl", "language=German", "prompt.3=say \"hi\"\\ok", "prompt.4=Grüße"}).rc, 0);
    const ProgramRun j = ql480({"show", "x.tbl", "--json"});
    ASSERT_EQ(j.rc, 0);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(j.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << j.out;
    const QJsonObject top = doc.object();
    // The identity, band text and frequency of a file made with no band edit; the frequency is a
    // JSON number, not a string.
    EXPECT_EQ(top.value("identity").toString(), "QL480V1.0V5.30");
    EXPECT_EQ(top.value("bandText").toString(), "130-180MHz");
    EXPECT_EQ(top.value("frequency").toInteger(), 1530000);
    std::map<std::string, std::string> values;
    // If a name were listed twice, the last value would win.
    for (const QJsonValue v : top.value("settings").toArray())
        values[v.toObject().value("name").toString().toStdString()] = v.toObject().value("value").toString().toStdString();
    // Parsing undoes the escapes, giving back the raw text with its non-ASCII letters intact.
    EXPECT_EQ(values["prompt.3"], "say \"hi\"\\ok");
    EXPECT_EQ(values["prompt.4"], "Grüße");
    EXPECT_EQ(values["language"], "German");
}

}  // namespace

// The cases that once broke show -> apply: made with new and set, shown, applied onto a new
// file and onto another configuration, as text and as JSON: the same bytes each way.
struct Made {
    const char* name;
    std::vector<std::vector<std::string>> commands;  // after "made.tbl": new EDITS..., then set EDITS...
};

// The first list goes to new and the later ones to set. Several rows set a value and then disable
// it (alert.m3, slc and orc, source), so the value the file keeps must survive show and apply.
const Made kOnceBroken[] = {
    {"english", {{"language=English"}}},
    {"english_logo", {{"language=English", "logo=English(Small)"}}},
    {"german_logo", {{"language=German", "logo=German"}}},
    {"danish", {{"language=Danish"}}},
    {"swedish_logo", {{"language=Swedish", "logo=Swedish"}}},
    {"source_disabled_after_use", {{"source=Forward", "source.33=on"}, {"source=Disable"}}},
    {"blank_prompt", {{"prompt.2="}}},
    {"mail_drop_length_kept", {{"alert.m3=16 sec"}, {"alert.m3=Disable"}}},
    {"lockout_time_kept", {{"slc=120 seconds", "orc=5 min"}, {"slc=Disable", "orc=Disable"}}},
    {"direction_kept", {{"source=Backward"}, {"source=Disable"}}},
    {"shorter_prompt", {{"prompt.4=A LONG PROMPT TEXT"}, {"prompt.4=AB"}}},
    {"legacy_firmware", {{"legacy=1", "band=3", "step=6.25KHz", "freq=1530125"}}},
    {"auto_step", {{"band=2", "step=Auto", "freq=1530125"}}},
    // A synthesizer set directly keeps the step's increment, spacing and base frequency.
    {"legacy_auto_after_a_step", {{"band=3", "step=6.25KHz"}, {"legacy=1", "step=Auto"}}},
};

class OnceBroken : public ::testing::TestWithParam<Made>, protected CliRunner {};

TEST_P(OnceBroken, ShowThenApplyGivesTheSameBytesEveryWay) {
    const Made& m = GetParam();
    for (std::size_t i = 0; i < m.commands.size(); ++i) {
        // The first command makes made.tbl; the later ones change it.
        std::vector<std::string> args{i == 0 ? "new" : "set", "made.tbl"};
        args.insert(args.end(), m.commands[i].begin(), m.commands[i].end());
        const ProgramRun r = ql480(args);
        ASSERT_EQ(r.rc, 0) << r.err;
    }
    // other.tbl differs from made.tbl in band, language, prompt.2 and slc. Applying onto it must
    // overwrite all of these, which shows that show lists everything apply needs.
    ASSERT_EQ(ql480({"new", "other.tbl", "band=0", "language=French", "prompt.2=OTHER", "slc=60 seconds"}).rc, 0);
    // Text first, then JSON, both taken from the same made.tbl.
    for (bool json : {false, true}) {
        std::vector<std::string> show{"show", "made.tbl"};
        if (json) show.push_back("--json");
        const ProgramRun shown = ql480(show);
        ASSERT_EQ(shown.rc, 0) << shown.err;
        writeFileText(dir / "settings", shown.out);
        for (const char* target : {"new.tbl", "other.tbl"}) {
            const std::string copy = std::string("to_") + target;
            // The targets are named "to_new.tbl" and "to_other.tbl". --force lets new overwrite
            // the to_new.tbl left by the text pass, and overwrite_existing puts other.tbl's bytes
            // back into to_other.tbl. Each pass therefore starts from the same targets.
            if (std::string(target) == "new.tbl") ASSERT_EQ(ql480({"new", copy, "--force"}).rc, 0);
            else fs::copy_file(dir / target, dir / copy, fs::copy_options::overwrite_existing);
            std::vector<std::string> apply{"apply", copy, "settings"};
            if (json) apply.push_back("--json");
            const ProgramRun applied = ql480(apply);
            ASSERT_EQ(applied.rc, 0) << (json ? "json onto " : "text onto ") << target << "\n" << applied.err;
            EXPECT_EQ(bytes(copy), bytes("made.tbl")) << (json ? "json onto " : "text onto ") << target;
        }
        // Shown again, the text is the same.
        EXPECT_EQ(ql480(show).out, shown.out);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OnceBroken, ::testing::ValuesIn(kOnceBroken), RowName());

// What the apply input and show's text look like.
TEST_F(Apply, InputAndTextRules) {
    // battery.low=1.58V puts the battery levels out of the order the rule wants, which is what
    // makes apply warn further down.
    ASSERT_EQ(ql480({"new", "a.tbl", "battery.low=1.58V"}).rc, 0);
    const ProgramRun shown = ql480({"show", "a.tbl"});
    ASSERT_EQ(shown.rc, 0);
    // The path as given; no line ends in a blank.
    EXPECT_NE(shown.out.find("  path        a.tbl\n"), std::string::npos);
    EXPECT_EQ(shown.out.find(" \n"), std::string::npos);
    writeFileText(dir / "same", shown.out);

    // Nothing changes: the file is not written again (same inode and time).
    const auto inode = [&](const std::string& name) {
        struct stat st{};
        ::stat((dir / name).c_str(), &st);
        return std::make_pair(st.st_ino, st.st_mtim.tv_nsec + st.st_mtim.tv_sec * 1000000000LL);
    };
    const auto before = inode("a.tbl");
    std::string crlf;
    // Turns every "\n" into "\r\n".
    for (char c : shown.out) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Three leading bytes are added before the "\r\n" text; apply must read it as the same
    // settings and find nothing to change.
    writeFileText(dir / "crlf", "\xEF\xBB\xBF" + crlf);
    // An empty input holds no lines, so nothing changes and apply exits with 0.
    writeFileText(dir / "empty", "");
    for (const char* input : {"same", "crlf", "empty"}) {
        const ProgramRun r = ql480({"apply", "a.tbl", input});
        EXPECT_EQ(r.rc, 0) << input << ": " << r.err;
        EXPECT_EQ(inode("a.tbl"), before) << input;
    }
    // The rules' warning (levels out of order) once.
    const ProgramRun warned = ql480({"apply", "a.tbl", "same"});
    // a.tbl already holds the out-of-order levels, so applying the same text again gives no
    // warning.
    EXPECT_EQ(warned.err, "");
    ASSERT_EQ(ql480({"new", "b.tbl"}).rc, 0);
    const ProgramRun once = ql480({"apply", "b.tbl", "same"});
    ASSERT_EQ(once.rc, 0) << once.err;
    // b.tbl starts from a file made with no edits, so the levels change and the warning is given
    // exactly once.
    EXPECT_EQ(once.err, std::string(msg::kBatteryLevelOrder) + "\n");

    // Latin-1 is refused as such; a computed line edited by hand is refused with its line.
    writeFileText(dir / "latin1", "prompt.3 = Se\xF1" "al\n");
    const ProgramRun latin = ql480({"apply", "b.tbl", "latin1"});
    EXPECT_EQ(latin.rc, 1);
    EXPECT_NE(latin.err.find("is not UTF-8 text: byte 0xF1 on line 1"), std::string::npos) << latin.err;
    // Both lines set computed values. The expected echo is the line without its newline, which
    // substr removes.
    for (const char* edit : {"pll.r = 1\n", "status.memory.pg = 99\n"}) {
        writeFileText(dir / "computed", edit);
        const ProgramRun r = ql480({"apply", "b.tbl", "computed"});
        EXPECT_EQ(r.rc, 1) << edit;
        EXPECT_NE(r.err.find("line 1: " + std::string(edit).substr(0, std::string(edit).size() - 1)), std::string::npos) << r.err;
    }
}
