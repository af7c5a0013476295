#pragma once
// `ql480 read|write|verify|firmware --link lpt`: the parallel-port programmer board.
// Each takes the arguments after the command name with "--link lpt" removed (it is also
// accepted and ignored when left in) and returns the exit status: 0 done, 1 failed, 2 usage.
//
//   read FILE                                   read a pager into FILE
//   write FILE [--count N] [--auto1] [--auto2]  write and verify; a series of N pagers,
//                                               increasing the marked capcodes after each
//   verify FILE                                 compare a pager with FILE
//   firmware                                    the pager's firmware version
//
// Every command also takes --parport DEVICE (or --port DEVICE): use that /dev/parportN
// alone, standing for 0x378, instead of the ports at the three standard addresses.
#include <string>
#include <vector>

namespace ql480::cli {

int runLptRead(const std::vector<std::string>& args);
int runLptWrite(const std::vector<std::string>& args);
int runLptVerify(const std::vector<std::string>& args);
int runLptFirmware(const std::vector<std::string>& args);

}  // namespace ql480::cli
