/*
 * Holds the table of board kinds, built on first use from the serial and parallel rows and grown
 * only by addBoardKind. A row is found from a BoardKind by exact name, and from an operator's text
 * by name or link name in any case.
 */
#include "platform/boards/board_kinds.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace ql480 {

// The rows of the built-in kinds, each in its own file.
const BoardKindRow& serialBoardKind();
const BoardKindRow& parallelBoardKind();

namespace {

// The table: every kind, in menu order.
std::vector<BoardKindRow>& table() {
    static std::vector<BoardKindRow> rows{serialBoardKind(), parallelBoardKind()};
    return rows;
}

// The unsigned char cast keeps tolower defined for bytes above 127.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::span<const BoardKindRow> boardKinds() { return table(); }

const BoardKindRow& boardKindRow(BoardKind kind) {
    for (const BoardKindRow& row : table())
        if (row.name == kind.name) return row;
    // Any unknown kind gets the first row.
    return table().front();
}

std::optional<BoardKind> boardKindNamed(std::string_view name) {
    for (const BoardKindRow& row : table())
        if (sameName(name, row.name) || sameName(name, row.linkName)) return row.kind();
    return std::nullopt;
}

BoardKind defaultBoardKind() {
#if defined(QL480_DEFAULT_BOARD_KIND)
    if (const auto kind = boardKindNamed(QL480_DEFAULT_BOARD_KIND)) return *kind;
#endif
    return table().front().kind();
}

std::optional<BoardKind> boardKindOrDefault(std::string_view name) {
    if (name.empty()) return defaultBoardKind();
    return boardKindNamed(name);
}

void addBoardKind(const BoardKindRow& row) {
    // Ignored when its name already matches a name or link name in any case; push_back may
    // reallocate the table, so spans taken earlier do not stay valid.
    if (!boardKindNamed(row.name)) table().push_back(row);
}

}  // namespace ql480
