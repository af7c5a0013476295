#pragma once
// The USB-serial programmer board behind the ProgrammerBoard interface: the packet link and the
// transfer functions over a SerialPort the board owns.
#include <memory>

#include "core/clock.h"
#include "core/operator.h"
#include "core/link/programmer_board.h"
#include "core/link/serial_port.h"
#include "core/link/transfer.h"

namespace ql480 {

class SerialBoard : public ProgrammerBoard {
public:
    // `port` is opened as port number `number` (its resolver knows the path); messages and
    // progress go to `op`.
    SerialBoard(std::unique_ptr<SerialPort> port, int number, std::string portName, Clock& clock, Operator& op,
                int readPauseMs = kDefaultReadPauseMs);
    // The same over a port the caller keeps (a traced port, for example).
    SerialBoard(SerialPort& port, int number, std::string portName, Clock& clock, Operator& op,
                int readPauseMs = kDefaultReadPauseMs);
    ~SerialBoard() override;

    std::string port() const override { return name_; }
    bool detect() override;
    std::optional<std::vector<std::uint8_t>> readRange(int first, int last) override;
    bool writeRange(const PagerImage& image, int first, int last) override;
    void close() override;
    bool writePager(ProgramState& state) override;
    bool verifyPager(ProgramState& state) override;

private:
    UsbLink linkFor(ProgramState& state);
    ProgramState& scratch();

    std::unique_ptr<SerialPort> owned_;
    SerialPort* port_;
    int number_;
    std::string name_;
    Clock& clock_;
    Operator& op_;
    int readPauseMs_;
    ProgramState scratch_;
};

}  // namespace ql480
