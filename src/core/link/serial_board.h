#pragma once
// The USB-serial programmer board behind the ProgrammerBoard interface: the packet link over
// a serial port.
#include <memory>
#include <optional>

#include "core/clock.h"
#include "core/operator.h"
#include "core/link/programmer_board.h"
#include "core/link/serial_port.h"
#include "core/link/usb_link.h"

namespace ql480 {

class SerialBoard : public ProgrammerBoard {
public:
    // `port` is opened as port number `number` (its resolver knows the path); messages and
    // progress go to `op`. The board keeps its link's state itself, for pagers of `pager`.
    SerialBoard(std::unique_ptr<SerialPort> port, int number, std::string portName, Clock& clock, Operator& op,
                const model::PagerModel& pager, int readPauseMs = kDefaultReadPauseMs);
    // The same over a port the caller keeps (a traced port, for example).
    SerialBoard(SerialPort& port, int number, std::string portName, Clock& clock, Operator& op,
                const model::PagerModel& pager, int readPauseMs = kDefaultReadPauseMs);
    // Over a link whose state (port number, adapter count, read buffer, read pause) the caller
    // keeps: a link failure shows there. With `fixedNumber` every operation uses that port
    // number, even after a failure forgot it.
    SerialBoard(const UsbLink& link, std::string portName, std::optional<int> fixedNumber = std::nullopt);
    ~SerialBoard() override;

    std::string port() const override { return name_; }
    bool detect() override;
    std::optional<std::vector<std::uint8_t>> readRange(int first, int last) override;
    bool writeRange(const PagerImage& image, int first, int last) override;
    void close() override;
    bool drainStaleBytes() override;
    std::vector<Outcome> takeFailures() override;

    // The packet link the board talks through.
    UsbLink& link();

private:
    std::unique_ptr<SerialPort> owned_;
    std::optional<ProgramState> scratch_;  // the link's state when no caller keeps it
    UsbLink link_;
    std::optional<int> number_;  // the port number the board always uses, when fixed
    std::string name_;
};

}  // namespace ql480
