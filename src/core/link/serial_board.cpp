#include "core/link/serial_board.h"

#include "core/link/detection.h"

namespace ql480 {

namespace {

// The transfer hooks of a run: the editor's rules, but the run hands out the capcodes itself.
TransferHooks runHooks() {
    TransferHooks h = defaultTransferHooks();
    h.increaseCapcode = nullptr;
    return h;
}

}  // namespace

SerialBoard::SerialBoard(std::unique_ptr<SerialPort> port, int number, std::string portName, Clock& clock,
                         Operator& op, int readPauseMs)
    : owned_(std::move(port)), port_(owned_.get()), number_(number), name_(std::move(portName)), clock_(clock),
      op_(op), readPauseMs_(readPauseMs) {}

SerialBoard::SerialBoard(SerialPort& port, int number, std::string portName, Clock& clock, Operator& op,
                         int readPauseMs)
    : port_(&port), number_(number), name_(std::move(portName)), clock_(clock), op_(op), readPauseMs_(readPauseMs) {}

SerialBoard::~SerialBoard() { close(); }

UsbLink SerialBoard::linkFor(ProgramState& state) {
    state.link.programmerPort = number_;
    state.settings.readRequestPauseMs = readPauseMs_;
    return UsbLink{*port_, clock_, op_, state, nullptr, nullptr};
}

ProgramState& SerialBoard::scratch() { return scratch_; }

bool SerialBoard::detect() {
    UsbLink link = linkFor(scratch());
    return probePort(link, number_);
}

std::optional<std::vector<std::uint8_t>> SerialBoard::readRange(int first, int last) {
    UsbLink link = linkFor(scratch());
    if (!usb_read_range(link, first, last)) return std::nullopt;
    return scratch_.link.readBuffer;
}

bool SerialBoard::writeRange(const PagerImage& image, int first, int last) {
    UsbLink link = linkFor(scratch());
    return usb_write_range(link, image, first, last);
}

void SerialBoard::close() {
    if (port_ && port_->status() >= 0) port_->close();
}

bool SerialBoard::writePager(ProgramState& state) {
    UsbLink link = linkFor(state);
    Transfer t{link, runHooks()};
    state.link.autoIncrease1 = state.link.autoIncrease2 = false;
    return writeCommand(t);
}

bool SerialBoard::verifyPager(ProgramState& state) {
    UsbLink link = linkFor(state);
    Transfer t{link, runHooks()};
    return verifyAsWritten(t);
}

}  // namespace ql480
