#pragma once
// Helpers of the file commands: argument parsing, loading a table file into a state,
// and text formatting for the terminal and for JSON.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/outcome.h"
#include "core/program_state.h"

namespace ql480::cli {

// Decimal or 0x-prefixed hexadecimal, non-negative; nullopt when not such a number.
std::optional<long> parseAddressNumber(std::string_view text);

// Removes `flag` from args wherever it appears; true when it was there.
bool takeFlag(std::vector<std::string>& args, std::string_view flag);

// An argument that looks like an option but is none of the known ones.
std::optional<std::string> unknownOption(const std::vector<std::string>& args);

// The configuration the program starts with when there is no default.tbl.
ProgramState startupConfiguration();

// Opens FILE with the program's tests; prints the refusal on stderr (prefixed with
// `prefix` when given) and returns false when it is refused.
bool loadTableFile(ProgramState& s, const std::string& path, bool ignoreFileCheck, const std::string& prefix = {});

// Prints a refusal's message on stderr (a done outcome's note too); returns the exit status.
int report(const Outcome& o);

// Upper-case hex pairs separated by blanks.
std::string hexBytes(const std::uint8_t* bytes, std::size_t count);

// A JSON string literal (with quotes) of UTF-8 text; bytes that are not UTF-8 are taken as
// Windows-1252 so the output is always valid JSON.
std::string jsonString(std::string_view text);

}  // namespace ql480::cli
