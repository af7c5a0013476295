#pragma once
// What the window test classes share: a temporary program folder, a message sink that
// records, and the window opened as start-up opens it (with a programmer link where the test
// attaches one).
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <string>

#include "gui/app/main_window.h"
#include "support/board_kind_under_test.h"
#include "support/recording_sink.h"
#include "core/model/pager_model.h"

namespace ql480::gui::testing {

class WindowTestBase {
public:
    virtual ~WindowTestBase() = default;

protected:
    std::unique_ptr<QTemporaryDir> dir_;
    RecordingSink sink_;
    std::unique_ptr<MainWindow> w_;

    // A fresh program folder and a sink without a test's hooks; false when the folder could not be made.
    bool makeFolder() {
        dir_ = std::make_unique<QTemporaryDir>();
        // The site's default capcode ledger is the test's own.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir_->path() + QStringLiteral("/xdg")));
        sink_.onMessage = nullptr;
        sink_.boxMs = -1;
        sink_.boxParent = nullptr;
        return dir_->isValid();
    }
    std::filesystem::path folder() const { return std::filesystem::path(dir_->path().toStdString()); }
    // A file in the program folder.
    std::filesystem::path filePath(const std::string& name) const { return folder() / name; }
    // Called between making the window and its start-up: where a test attaches a programmer link.
    virtual void beforeStartUp(MainWindow&) {}
    // The window on the board kind under test unless `settings` name one.
    MainWindow& open(SiteSettings settings = {}) {
        if (settings.boardKind.empty()) settings.boardKind = test::boardKindNameUnderTest();
        w_.reset();
        sink_.clear();
        w_ = std::make_unique<MainWindow>(MainWindowConfig{model::ql480Model(), dir_->path(), settings}, &sink_);
        beforeStartUp(*w_);
        w_->startUp();
        w_->show();
        if (!QTest::qWaitForWindowActive(w_.get())) qWarning("window did not become active");
        return *w_;
    }
    template <class T = QWidget>
    T* c(const QString& name) {
        T* p = w_->control<T>(name);
        if (!p) qFatal("no control %s", qPrintable(name));
        return p;
    }
    PagerImage& image() { return w_->state().image; }
    // The caption as the window shows it, with Qt's modified marker resolved.
    QString caption() const { return w_->windowHandle() ? w_->windowHandle()->title() : QString(); }
};

}  // namespace ql480::gui::testing
