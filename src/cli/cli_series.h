#pragma once
// What the serial and the parallel-port transfer commands do alike around the link:
// saving a read image, and writing a series of pagers.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_terminal.h"
#include "core/link/programmer_board.h"
#include "core/program_state.h"

namespace ql480::cli {

// Saves an image read from a pager; an old pager's 2016 bytes are padded with zeros to the
// 2048 bytes of a table file (with a note on stderr). Exit status.
int saveReadImage(ProgramState& state, const std::string& file);

// Takes "--force" out of a read command's arguments; true when it was there.
bool takeForce(std::vector<std::string>& args);
// A read replaces an existing FILE only with --force; false (with the message) when it may not.
bool readTargetFree(const std::string& file, bool force);

// Why a production log or a trace may not be used beside the table file `table` (empty = none):
// "is not a regular file" (a FIFO would hold the command) or "is the table file itself".
std::string sideFileProblem(const std::string& path, const std::string& table);

struct SeriesJob {
    std::string file;       // the table file written, whose capcodes are increased
    std::string log;        // production log (CSV), empty = none
    std::string portLabel;  // the port as the log names it
    int count = 1;
    bool auto1 = false;
    bool auto2 = false;
};

// Makes the board a series writes on; its messages go to `op`.
using MakeBoard = std::function<std::unique_ptr<ProgrammerBoard>(Operator& op)>;

// Writes job.count pagers from state.image one after another as a production run on one board
// without a journal on the disk: asking for the next pager on a terminal, logging each, and
// saving the increased capcodes back into the file. Exit status.
int writeSeries(const SeriesJob& job, ProgramState& state, TerminalOperator& op, const MakeBoard& makeBoard);

}  // namespace ql480::cli
