#pragma once
// A pager taken through the capcode ledger the way a board takes it, for tests on any framework.
#include <cstdint>
#include <string>
#include <vector>

#include "core/production/capcode_ledger.h"

namespace ql480::test {

// Allocates one pager of `run` on `port`, then counts it written and verified. Returns its
// capcode 1, or -1 when no pager was allocated; `why` holds the first refusal on the way.
inline std::int32_t issueOnePager(CapcodeLedger& ledger, const LedgerRun& run, const std::string& port, Outcome& why,
                                  std::vector<std::string>* skipped = nullptr) {
    CapcodeLedger::Allocation a;
    why = ledger.allocate(run, 1, port, a);
    if (!why.ok || !a.pager) return -1;
    if (skipped) *skipped = a.skipped;
    why = ledger.markSpent(a.pager->id);
    if (why.ok) why = ledger.markVerified(a.pager->id);
    return a.pager->capcode1;
}

}  // namespace ql480::test
