#pragma once
// A production run's journal on the disk: appended line by line, each line written, flushed and
// synced before append() returns (the folder too when the file is new). The file is locked while
// a run uses it, so two runs never share one journal.
#include <string>

#include "core/outcome.h"
#include "core/production/run_journal.h"

namespace ql480::platform {

class JournalFile : public JournalStore {
public:
    ~JournalFile() override;

    // Opens (or creates) the journal at `path` and takes its lock. A last line cut short by a
    // crash is dropped. Refused with the reason when the file cannot be used.
    Outcome open(const std::string& path);

    std::string name() const override { return path_; }
    std::string contents() const override { return contents_; }
    bool append(const std::string& line) override;

private:
    std::string path_;
    std::string contents_;
    int fd_ = -1;
};

// Syncs the folder that holds `path`, so a file just created there survives a power cut.
bool syncFolderOf(const std::string& path);

}  // namespace ql480::platform
