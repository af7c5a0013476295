#pragma once
// What the serial and the parallel-port transfer commands do alike: the command's board and
// state, the commands themselves over the transfer workflow, saving a read image, and writing
// a series of pagers.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_file_support.h"
#include "cli/cli_terminal.h"
#include "core/link/programmer_board.h"
#include "core/program_state.h"

namespace ql480::cli {

// One transfer command's link: the board of the kind chosen (--link), the person at the
// terminal, and the editor's state the command works on.
class CommandLink {
public:
    virtual ~CommandLink() = default;
    // A board on this command's port, reporting to `op` (a series' boards report to the run).
    virtual std::unique_ptr<ProgrammerBoard> makeBoard(Operator& op) = 0;
    // Gives the port back once the pager is done with (before a read is saved).
    virtual void releasePort() {}

    TerminalOperator op;
    ProgramState state = startupConfiguration();
};

// FILE into the session's state; the entries mirror the image, as after opening it in the window.
bool loadForTransfer(CommandLink& session, const std::string& file);

// The commands over the transfer workflow; each returns the exit status.
int readPagerInto(CommandLink& session, const std::string& file);
int verifyPagerAgainst(CommandLink& session);
int showFirmware(CommandLink& session);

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

// Writes job.count pagers from the session's image one after another as a production run on one
// board without a journal on the disk: asking for the next pager on a terminal, logging each,
// and saving the increased capcodes back into the file. Exit status.
int writeSeries(const SeriesJob& job, CommandLink& session);

}  // namespace ql480::cli
