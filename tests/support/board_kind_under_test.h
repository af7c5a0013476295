#pragma once
// The board kind a window test runs with: QL480_TEST_BOARD_KIND ("serial" or "parallel"; ctest
// runs each window test once for each kind), else the build's default kind.
#include <cstdlib>
#include <string>

#include "platform/boards/board_kinds.h"

namespace ql480::test {

inline BoardKind boardKindUnderTest() {
    const char* name = std::getenv("QL480_TEST_BOARD_KIND");
    return boardKindOrDefault(name ? name : "").value_or(defaultBoardKind());
}

inline std::string boardKindNameUnderTest() { return std::string(boardKindRow(boardKindUnderTest()).name); }

}  // namespace ql480::test
