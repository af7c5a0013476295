/*
 * Adapts the serial packet link to the ProgrammerBoard interface. Each operation gets the link
 * through link(), which restores a fixed port number, and then calls the shared serial routines
 * for probe, range read, range write and drain. Failures gathered on the link are handed out once,
 * by takeFailures.
 */
#include "core/link/serial_board.h"

#include "core/link/detection.h"

namespace ql480 {

SerialBoard::SerialBoard(std::unique_ptr<SerialPort> port, int number, std::string portName, Clock& clock,
                         Operator& op, const model::PagerModel& pager, int readPauseMs)
    : SerialBoard(*port, number, std::move(portName), clock, op, pager, readPauseMs) {
    // The link already refers to the heap port through *port, so moving the pointer into owned_
    // keeps that port alive for as long as the board lives.
    owned_ = std::move(port);
}

// scratch_ is declared before link_, so it is built first and link_ can refer to it.
SerialBoard::SerialBoard(SerialPort& port, int number, std::string portName, Clock& clock, Operator& op,
                         const model::PagerModel& pager, int readPauseMs)
    : scratch_(std::in_place, pager), link_{port, clock, op, *scratch_, nullptr, nullptr}, number_(number),
      name_(std::move(portName)) {
    scratch_->settings.readRequestPauseMs = readPauseMs;
}

SerialBoard::SerialBoard(const UsbLink& link, std::string portName, std::optional<int> fixedNumber)
    : link_(link), number_(fixedNumber), name_(std::move(portName)) {}

// close() checks status() first, so a port that is already closed is not closed a second time.
SerialBoard::~SerialBoard() { close(); }

UsbLink& SerialBoard::link() {
    // A board on a fixed port tries it again after a failure that forgot it.
    if (number_) link_.state.link.programmerPort = *number_;
    return link_;
}

bool SerialBoard::detect() {
    UsbLink& l = link();
    return probePort(l, l.state.link.programmerPort);
}

std::optional<std::vector<std::uint8_t>> SerialBoard::readRange(int first, int last) {
    UsbLink& l = link();
    if (!readSerialRange(l, first, last)) return std::nullopt;
    return l.state.link.readBuffer;
}

bool SerialBoard::writeRange(const PagerImage& image, int first, int last) {
    return writeSerialRange(link(), image, first, last);
}

bool SerialBoard::drainStaleBytes() { return ql480::drainStaleBytes(link()); }

// std::exchange leaves the list empty, so each failure is reported only once.
std::vector<Outcome> SerialBoard::takeFailures() { return std::exchange(link_.failures, {}); }

void SerialBoard::close() {
    if (link_.port.status() >= 0) link_.port.close();
}

}  // namespace ql480
