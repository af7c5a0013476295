#pragma once
// What the window test classes share: a temporary program folder, a message sink that
// records, and the window opened as start-up opens it.
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>
#include <memory>

#include "gui/app/main_window.h"
#include "gui/app/message_sink.h"

namespace ql480::gui::testing {

class WindowTestBase {
protected:
    std::unique_ptr<QTemporaryDir> dir_;
    RecordingSink sink_;
    std::unique_ptr<MainWindow> w_;

    // A fresh program folder; false when it could not be made.
    bool makeFolder() {
        dir_ = std::make_unique<QTemporaryDir>();
        return dir_->isValid();
    }
    MainWindow& open(SiteSettings settings = {}) {
        w_.reset();
        sink_.clear();
        w_ = std::make_unique<MainWindow>(MainWindowConfig{dir_->path(), settings}, &sink_);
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
