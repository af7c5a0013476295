#pragma once
// How the transfer commands talk to the person at the terminal.
#include <string>

#include "core/operator.h"

namespace ql480::cli {

// Messages on stderr (the results of success on stdout), progress as a bar on a terminal.
class TerminalOperator : public Operator {
public:
    TerminalOperator();
    ~TerminalOperator() override;

    void message(const std::string& text, Icon) override;
    bool askYesNo(const std::string&) override { return false; }
    void progress(int maximum, int position, ProgressColour) override;
    void status(const std::string& text) override { label_ = text; }
    // The refusal, then what it left undone, each on a line of its own.
    void refusal(const std::string& text, Icon icon, const std::string& consequence) override;

    // A read's "Read success!" is held back until the checks after it have passed, so that a
    // pager holding inconsistent data gets only its error: shown when `ok`, else dropped.
    void finishRead(bool ok);

    std::string last;  // the last message shown

private:
    void endBar();
    bool tty_;
    bool barShown_ = false;
    bool readSucceeded_ = false;
    std::string label_;
};

}  // namespace ql480::cli
