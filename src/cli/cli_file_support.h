#pragma once
// Helpers of the file commands: argument parsing, loading a table file into a state,
// and text formatting for the terminal and for JSON.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/editor/settings.h"
#include "core/files/file_system.h"
#include "core/outcome.h"
#include "core/program_state.h"
#include "platform/site_config.h"

namespace ql480::cli {

// Decimal or 0x-prefixed hexadecimal, non-negative; nullopt when not such a number.
std::optional<long> parseAddressNumber(std::string_view text);

// Removes `flag` from args wherever it appears; true when it was there.
bool takeFlag(std::vector<std::string>& args, std::string_view flag);

// An argument that looks like an option but is none of the known ones.
std::optional<std::string> unknownOption(const std::vector<std::string>& args);

// The installation's places, as the window finds them: a run from the build folder takes the
// window's build folder as its program folder, so that both read the same ql480.ini.
site::SitePlaces cliPlaces();
// The site settings read from those places (once).
const SiteSettings& cliSiteSettings();

// The configuration the window starts with when there is no default.tbl, with the site's
// settings (greeting, channel step).
ProgramState startupConfiguration();
// The pager model every command works on: the QL480. Commands take it from here.
const model::PagerModel& cliPagerModel();

// Opens FILE with the program's tests; prints the refusal on stderr (prefixed with
// `prefix` when given) and returns false when it is refused.
bool loadTableFile(ProgramState& s, const std::string& path, bool ignoreFileCheck, const std::string& prefix = {});

// Takes the advisory lock that every read-modify-write of a table file holds, into `hold`. A
// path that is not a regular file gets none (opening it then refuses it). False, with the
// message on stderr, when another program keeps the file locked.
bool lockTableFile(const std::string& path, std::unique_ptr<FileHold>& hold);

// Prints a refusal's message on stderr (a done outcome's note too); returns the exit status.
int report(const Outcome& o);

// Upper-case hex pairs separated by blanks.
std::string hexBytes(const std::uint8_t* bytes, std::size_t count);

// What `show` lists for a setting; a value that cannot be shown (an odd image) is reported in
// place, not fatal to the listing.
std::string settingValue(const Setting& setting, const ProgramState& s);

// Usage errors print the text (after "ql480: " unless it is a usage line) and return 2.
int usageError(const std::string& text);

}  // namespace ql480::cli
