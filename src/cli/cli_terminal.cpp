/*
 * Implements the terminal Operator: messages go to stderr, except the verify success and the
 * firmware version lines, which go to stdout. Progress is drawn as a 30-cell bar only when stderr
 * is a terminal, and each message first erases a bar left on screen. The read success message is
 * held back in message() and printed only by finishRead(true).
 */
#include "cli/cli_terminal.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "core/messages.h"

namespace ql480::cli {

// Whether stderr is a terminal is decided once, here.
TerminalOperator::TerminalOperator() : tty_(::isatty(STDERR_FILENO) == 1) {}

TerminalOperator::~TerminalOperator() { endBar(); }

void TerminalOperator::message(const std::string& text, Icon) {
    endBar();
    last = text;
    if (text == msg::kReadSuccess) {
        readSucceeded_ = true;
        return;
    }
    std::string shown;  // CR LF as the terminal's line end
    // Drops each CR directly followed by LF, so "a\r\nb" prints as "a\nb"; a lone CR stays.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) shown.push_back(text[i]);
    // rfind with position 0 is a starts-with test for the version prefix.
    const bool result = text == msg::kVerifySuccess || text.rfind(msg::kVersionPrefix, 0) == 0;
    (result ? std::cout : std::cerr) << shown << std::endl;
}

void TerminalOperator::finishRead(bool ok) {
    if (ok && readSucceeded_) std::cout << msg::kReadSuccess << std::endl;
    readSucceeded_ = false;
}

void TerminalOperator::refusal(const std::string& text, Icon icon, const std::string& consequence) {
    message(text, icon);
    std::cerr << consequence << std::endl;
}

void TerminalOperator::progress(int maximum, int position, ProgressColour) {
    if (!tty_ || maximum <= 0) return;
    // E.g. 512 of 2048 gives 25%, and 25*30/100 fills 7 of the 30 cells.
    const int percent = std::clamp(position * 100 / maximum, 0, 100);
    const int filled = percent * 30 / 100;
    std::cerr << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(30 - filled), '.') << "] " << percent << "%  " << label_
              << std::flush;
    barShown_ = true;
}

void TerminalOperator::endBar() {
    // "\r" goes back to column 0 and ESC[K erases to the line's end.
    if (barShown_) std::cerr << "\r\033[K" << std::flush;
    barShown_ = false;
}

}  // namespace ql480::cli
