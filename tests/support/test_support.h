#pragma once
// Helpers shared by the test suites: a recording operator, a fake clock, temporary folders, files.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/operator.h"

namespace ql480::test {

struct RecordedMessage {
    std::string text;
    Icon icon;
};

class RecordingOperator : public Operator {
public:
    void message(const std::string& text, Icon icon) override { messages.push_back({text, icon}); }
    bool askYesNo(const std::string& text) override {
        questions.push_back(text);
        return answer;
    }
    void progress(int maximum, int position, ProgressColour colour) override {
        lastMaximum = maximum;
        lastPosition = position;
        lastColour = colour;
        ++progressCalls;
    }
    void status(const std::string& text) override { statuses.push_back(text); }

    std::vector<RecordedMessage> messages;
    std::vector<std::string> questions;
    std::vector<std::string> statuses;
    bool answer = true;
    int lastMaximum = 0, lastPosition = 0, progressCalls = 0;
    ProgressColour lastColour = ProgressColour::Highlight;
};

// Time moves only when someone sleeps or advances it.
class FakeClock : public Clock {
public:
    std::int64_t nowMs() override { return us / 1000; }
    std::int64_t nowUs() override { return us; }
    void sleepMs(int ms) override { us += static_cast<std::int64_t>(ms) * 1000; }
    void advanceUs(std::int64_t d) { us += d; }
    std::int64_t us = 0;
};

// A fresh folder removed with its contents at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The default configuration as a valid table file.
std::vector<std::uint8_t> validTableFile();

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& p);
void writeFileBytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes);
std::string readFileText(const std::filesystem::path& p);
void writeFileText(const std::filesystem::path& p, const std::string& text);

}  // namespace ql480::test
