// `ql480 ledger`: reads and mends the site's capcode ledger: list, find, release, export, import.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "cli/cli_file_support.h"
#include "cli/commands.h"
#include "core/editor/binding.h"
#include "core/editor/capcodes.h"
#include "core/link/production_log.h"
#include "core/production/capcode_ledger.h"
#include "platform/files/durable_files.h"
#include "platform/ledger/ledger_opener.h"

namespace ql480::cli {

namespace {

// One syntax string serves both the usage message and the command's help entry, so the two always
// agree.
constexpr char kLedgerUsage[] =
    "ledger [--ledger DB] (list [--unknown] [--run ID] | find CAPCODE | release CAPCODE | export CSV | "
    "import JOURNAL [--template TEMPLATE.tbl])";

// parseAddressNumber does the parsing; a value it rejects, or one above kCapcodeMax, gives
// nullopt, and callers report it as a capcode out of 0..2097151.
std::optional<std::int32_t> capcodeArgument(const std::string& text) {
    const auto n = parseAddressNumber(text);
    if (!n || *n > kCapcodeMax) return std::nullopt;
    return static_cast<std::int32_t>(*n);
}

// One text row for each pager. A "*" after a capcode means that capcode is not marked issued. The
// change time follows the allocation time only when the two differ.
std::string pagerLine(const LedgerPager& p) {
    std::ostringstream o;
    o << capcodeDigits(p.capcode1) << (p.issued1 ? "" : "*") << "  " << capcodeDigits(p.capcode2) << (p.issued2 ? "" : "*")
      << "  " << slotStateName(p.state) << "  run " << p.run << "  board " << p.board << "  " << p.port << "  "
      << p.allocated;
    if (p.changed != p.allocated) o << " .. " << p.changed;
    o << "  " << p.templateKey;
    if (!p.label.empty()) o << "  label " << p.label;
    if (!p.note.empty()) o << "  (" << p.note << ")";
    return o.str();
}

// Exit status 2 means the command line was wrong; 1 is kept for failures once the arguments were
// accepted.
int usage() {
    std::cerr << "usage: ql480 " << kLedgerUsage << "\n";
    return 2;
}

// "--ledger DB" may appear anywhere and is taken out first; the rest keep their order, and args[0]
// names the subcommand. Every argument check and file check runs before the ledger is opened.
int ledgerCommand(const std::vector<std::string>& all) {
    std::vector<std::string> args;
    std::string where;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] == "--ledger") {
            // A trailing "--ledger" with no path after it is a usage error, not an empty path.
            if (i + 1 >= all.size()) return usage();
            where = all[++i];
        } else {
            args.push_back(all[i]);
        }
    }
    if (args.empty()) return usage();
    // An empty value, including an explicit "--ledger ''", falls back to the default ledger path.
    if (where.empty()) where = platform::defaultLedgerPath();
    const std::string what = args[0];
    if (what != "list" && what != "find" && what != "release" && what != "export" && what != "import") return usage();

    // The files named are checked before the ledger is opened: nothing is written to a wrong one.
    if ((what == "export" || what == "import") && args.size() < 2) return usage();
    if (what == "export" || what == "import") {
        // Export would overwrite the ledger and import would read it into itself, so both are
        // refused when the named file is the ledger.
        if (platform::sameFile(args[1], where)) {
            std::cerr << "ql480: " << args[1] << " is the ledger itself\n";
            return 1;
        }
        // An export replaces only a production log (or nothing).
        if (what == "export") {
            // Only enough of the file's head is read to compare it with kProductionLogHeader.
            const platform::ReadResult head = platform::readRegularFile(args[1], 0, sizeof kProductionLogHeader);
            const std::string first(head.bytes.begin(), head.bytes.end());
            const bool missing = head.facts.kind == platform::PathFacts::Kind::Missing;
            // The file passes when it is missing, empty or starts with the header. It is refused
            // on a read error or on other content. For example, a CSV starting "capcode," is left
            // untouched.
            if (!missing && (!head.error.empty() || (!first.empty() && first.rfind(kProductionLogHeader, 0) != 0))) {
                std::cerr << "ql480: " << args[1] << " is not a production log; it was left as it is\n";
                return 1;
            }
        }
    }
    Outcome why;
    const std::unique_ptr<LedgerDatabase> db = platform::openLedgerDatabase(where, why);
    if (!db) {
        std::string text = why.message;
        // The opener's message can end with a phrase about pagers, which does not apply here, so
        // it is cut off when present.
        if (const auto at = text.find("; no pager was written"); at != std::string::npos) text.erase(at);
        std::cerr << "ql480: " << text << "\n";
        return 1;
    }
    CapcodeLedger ledger(*db);
    // open() must succeed before list, find, release, export or import is called on the ledger.
    if (const Outcome o = ledger.open(); !o.ok) {
        std::cerr << "ql480: " << o.message << "\n";
        return 1;
    }

    if (what == "list") {
        LedgerFilter filter;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--unknown") filter.unknownOnly = true;
            else if (args[i] == "--run" && i + 1 < args.size()) {
                const auto n = parseAddressNumber(args[++i]);
                if (!n) return usage();
                filter.run = *n;
            } else return usage();
        }
        std::vector<LedgerPager> rows;
        if (const Outcome o = ledger.list(filter, rows); !o.ok) {
            std::cerr << "ql480: " << o.message << "\n";
            return 1;
        }
        for (const LedgerPager& p : rows) std::cout << pagerLine(p) << "\n";
        // The hint goes to stderr, so stdout holds only pager rows and can be piped.
        if (filter.unknownOnly && !rows.empty())
            std::cerr << "ql480: " << rows.size()
                      << " pager(s) with an unknown outcome: check each, then 'ql480 ledger release CAPCODE' or run "
                         "again with its board\n";
        return 0;
    }
    if (what == "find" || what == "release") {
        // find and release each take exactly one capcode.
        if (args.size() != 2) return usage();
        const auto capcode = capcodeArgument(args[1]);
        if (!capcode) {
            std::cerr << "ql480: " << what << " wants a capcode 0..2097151\n";
            return 2;
        }
        if (what == "release") {
            LedgerPager released;
            if (const Outcome o = ledger.release(*capcode, &released); !o.ok) {
                std::cerr << "ql480: " << o.message << "\n";
                return 1;
            }
            std::cout << "capcode " << capcodeDigits(*capcode) << " released: it is free again\n";
            return 0;
        }
        std::vector<LedgerPager> rows;
        if (const Outcome o = ledger.find(*capcode, rows); !o.ok) {
            std::cerr << "ql480: " << o.message << "\n";
            return 1;
        }
        // An unknown capcode exits with status 1, so scripts can test for it.
        if (rows.empty()) {
            std::cout << "capcode " << capcodeDigits(*capcode) << " is not in the ledger " << ledger.name() << "\n";
            return 1;
        }
        for (const LedgerPager& p : rows) std::cout << pagerLine(p) << "\n";
        return 0;
    }
    if (what == "export") {
        if (args.size() != 2) return usage();
        std::vector<LedgerPager> rows;
        // An empty filter lists every pager.
        if (const Outcome o = ledger.list({}, rows); !o.ok) {
            std::cerr << "ql480: " << o.message << "\n";
            return 1;
        }
        // The production log rebuilt from the record: every pager that received its capcodes.
        std::string text = std::string(kProductionLogHeader) + "\n";
        for (const LedgerPager& p : rows) {
            // Only pagers that received their capcodes, verified or with an unknown outcome,
            // become log lines.
            if (p.state != SlotState::Verified && p.state != SlotState::Unknown) continue;
            // A blank image of the CLI pager model gets the capcodes, so productionLogLine formats
            // the row as it would a real write.
            PagerImage image(cliPagerModel().size);
            applyCapcodes(image, p.capcodes());
            const std::string result = p.state == SlotState::Verified ? std::string(kWrittenAndVerified)
                                                                        : "unknown" + (p.note.empty() ? "" : ": " + p.note);
            text += productionLogLine(p.changed, p.port, image, result, p.label, ledger.name(), 2) + "\n";
        }
        const std::string problem = platform::replaceFileDurably(
            args[1], std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), {});
        if (!problem.empty()) {
            std::cerr << "ql480: cannot write " << args[1] << ": " << problem << "\n";
            return 1;
        }
        return 0;
    }
    // import
    std::string templateKey;
    // "--template" must be exactly the third argument. canonical() needs an existing path and
    // resolves links, so any path to the same template gives the same key.
    if (args.size() == 4 && args[2] == "--template") {
        std::error_code ec;
        const auto real = std::filesystem::canonical(args[3], ec);
        if (ec) {
            std::cerr << "ql480: cannot find the template " << args[3] << "\n";
            return 1;
        }
        templateKey = real.string();
    } else if (args.size() != 2) {
        return usage();
    }
    // The journal is read up to 64 MiB (64 << 20 = 67108864 bytes).
    const platform::ReadResult r = platform::readRegularFile(args[1], 0, 64u << 20, true);
    if (!r.error.empty()) {
        std::cerr << "ql480: cannot read the journal " << args[1] << ": " << r.error << "\n";
        return 1;
    }
    int imported = 0;
    const std::string text(r.bytes.begin(), r.bytes.end());
    // importJournal sets imported to the number of pagers taken in; the count is printed only on
    // success.
    if (const Outcome o = ledger.importJournal(text, args[1], templateKey, imported); !o.ok) {
        std::cerr << "ql480: " << o.message << "\n";
        return 1;
    }
    std::cout << imported << " pagers of " << args[1] << " are in the ledger " << ledger.name() << "\n";
    return 0;
}

}  // namespace

// The long run of spaces lines the description up under the other commands in the help.
std::vector<Command> ledgerCommands() {
    return {{"ledger",
             std::string(kLedgerUsage) +
                 "\n                                             the site's capcode ledger: which capcode went into "
                 "which pager",
             ledgerCommand}};
}

}  // namespace ql480::cli
