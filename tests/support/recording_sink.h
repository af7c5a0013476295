#pragma once
// A message sink for tests: records every message and question the window puts, and answers
// the questions as the test arranged, so no modal box ever blocks a test.
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

#include "gui/app/message_sink.h"

namespace ql480::gui {

// Records every message and question; answers questions from a queue (then `answer`).
class RecordingSink : public MessageSink {
public:
    struct Entry {
        QString text;
        Icon icon;
    };
    // Runs `onMessage` first (while its box would be up); with `boxMs` set it also shows each
    // message in a real message box over `boxParent`, closed that many milliseconds later as an
    // operator's quick OK would.
    void message(const QString& text, Icon icon) override {
        if (onMessage) onMessage(text);
        messages.push_back({text, icon});
        if (boxMs < 0) return;
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("QL480"), text, QMessageBox::Ok, boxParent);
        QTimer::singleShot(boxMs, &box, [&box] { box.accept(); });
        box.exec();
    }
    bool askYesNo(const QString& text) override {
        questions << text;
        if (!answers.empty()) {
            const bool a = answers.front();
            answers.erase(answers.begin());
            return a;
        }
        return answer;
    }
    // Kept apart from the Yes/No questions; answered from `saveAnswers`, then `saveAnswer`.
    SaveChoice askSaveChanges(const QString& text) override {
        saveQuestions << text;
        if (!saveAnswers.empty()) {
            const SaveChoice a = saveAnswers.front();
            saveAnswers.erase(saveAnswers.begin());
            return a;
        }
        return saveAnswer;
    }
    QStringList texts() const {
        QStringList l;
        for (const auto& m : messages) l << m.text;
        return l;
    }
    void clear() {
        messages.clear();
        questions.clear();
        saveQuestions.clear();
    }

    std::vector<Entry> messages;
    std::function<void(const QString&)> onMessage;
    int boxMs = -1;
    QWidget* boxParent = nullptr;
    QStringList questions;
    std::vector<bool> answers;
    bool answer = false;
    QStringList saveQuestions;
    std::vector<SaveChoice> saveAnswers;
    SaveChoice saveAnswer = SaveChoice::Discard;
};

}  // namespace ql480::gui
