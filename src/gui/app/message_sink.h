#pragma once
// Where the window's messages and questions go. The program shows message boxes with the
// application title; another sink (a test's recorder) can take the texts and answer the
// questions instead, so no modal box blocks.
#include <QString>
#include <functional>

#include "core/operator.h"

class QWidget;

namespace ql480::gui {

// The answers to "Save changes to FILE?".
enum class SaveChoice { Save, Discard, Cancel };

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void message(const QString& text, Icon icon) = 0;
    virtual bool askYesNo(const QString& text) = 0;
    // Save / Discard / Cancel, asked before unsaved edits would be left behind.
    virtual SaveChoice askSaveChanges(const QString& text) = 0;
};

// Message boxes (OK only; Yes/No for questions) titled with the application name.
class BoxMessageSink : public MessageSink {
public:
    explicit BoxMessageSink(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    void message(const QString& text, Icon icon) override;
    bool askYesNo(const QString& text) override;
    SaveChoice askSaveChanges(const QString& text) override;

private:
    QWidget* parent_;
};

// Holds the messages given to it while held and passes them on, in order, once released;
// a question releases what is held first. The window holds its start-up's messages until it
// stands, so that none shows before it or under the splash.
class HeldMessageSink : public MessageSink {
public:
    explicit HeldMessageSink(MessageSink& target) : target_(&target) {}
    void hold() { held_ = true; }
    bool holding() const { return held_; }
    // Passes on what was held; `beforeFirst` runs first when there is anything.
    void release();
    void message(const QString& text, Icon icon) override;
    bool askYesNo(const QString& text) override;
    SaveChoice askSaveChanges(const QString& text) override;

    std::function<void()> beforeFirst;

private:
    struct Held {
        QString text;
        Icon icon;
    };
    MessageSink* target_;
    bool held_ = false;
    bool releasing_ = false;
    std::vector<Held> messages_;
};

// The core's Operator over a sink: messages and questions go to the sink, progress and
// status to optional callbacks, and long work lets window events run.
class WindowOperator : public Operator {
public:
    explicit WindowOperator(MessageSink& sink) : sink_(&sink) {}
    void message(const std::string& text, Icon icon) override;
    bool askYesNo(const std::string& text) override;
    void progress(int maximum, int position, ProgressColour colour) override;
    void status(const std::string& text) override;
    void pumpEvents() override;

    std::function<void(int, int, ProgressColour)> onProgress;
    std::function<void(const QString&)> onStatus;

private:
    MessageSink* sink_;
};

}  // namespace ql480::gui
