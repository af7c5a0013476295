#pragma once
// How the core talks to a person: the window shows message boxes and a progress bar,
// the command line prints to stderr, tests record.
#include <string>
#include <vector>

#include "core/outcome.h"

namespace ql480 {

enum class ProgressColour { Highlight, Purple };

class Operator {
public:
    virtual ~Operator() = default;
    virtual void message(const std::string& text, Icon icon) = 0;
    virtual bool askYesNo(const std::string& text) = 0;
    virtual void progress(int maximum, int position, ProgressColour colour) = 0;
    virtual void status(const std::string& text) = 0;
    // A refusal and what it left undone ("Nothing was written to the pager."). The window
    // shows the consequence in its status line behind the message box.
    virtual void refusal(const std::string& text, Icon icon, const std::string& consequence) {
        status(consequence);
        message(text, icon);
    }
    // Lets pending window events run during long work; no-op outside a window.
    virtual void pumpEvents() {}
};

// Discards everything and answers No; for callers that have no person to ask.
class SilentOperator : public Operator {
public:
    void message(const std::string&, Icon) override {}
    bool askYesNo(const std::string&) override { return false; }
    void progress(int, int, ProgressColour) override {}
    void status(const std::string&) override {}
};

// Shows failures handed back by a board, oldest first, each with its icon.
inline void showFailures(Operator& op, const std::vector<Outcome>& failures) {
    for (const Outcome& f : failures) op.message(f.message, f.icon);
}

}  // namespace ql480
