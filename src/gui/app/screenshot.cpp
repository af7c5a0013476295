/*
 * Drives a started main window through its four pages, the status page's two dialogs, the about
 * box and the splash, saving a PNG of each into one folder. Each step shows the widget, runs
 * pending events so it is laid out and painted, then grabs and saves it. Only files that saved are
 * returned. renderScreenshots builds and starts a window with a config first, then hands it to
 * saveScreenshots.
 */
#include "gui/app/screenshot.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include "gui/editor/alert_lengths_dialog.h"
#include "gui/editor/function_bits_dialog.h"
#include "gui/widgets/splash_about.h"

namespace ql480::gui {

QStringList saveScreenshots(MainWindow& window, const QString& folder) {
    QStringList written;
    // mkpath also succeeds when the folder already exists; failure returns the empty list.
    if (!QDir().mkpath(folder)) return written;
    const QDir dir(folder);
    struct Page {
        WindowPage page;
        const char* file;
    };
    const Page pages[] = {{WindowPage::FrequencyCodes, "page-1-freq-codes.png"},
                          {WindowPage::AlertStatus, "page-2-alert-status.png"},
                          {WindowPage::Prompts, "page-3-prompts.png"},
                          {WindowPage::SourcePrompts, "page-4-source-prompts.png"}};
    for (const Page& p : pages) {
        window.showPage(p.page);
        // Without this, the grab could catch the previous page before the switch is painted.
        QApplication::processEvents();
        const QString path = dir.filePath(QString::fromLatin1(p.file));
        // A failed save is skipped, so the list holds only files actually written.
        if (window.grab().save(path)) written << path;
    }
    // The two dialogs of the status page, shown without their modal loop; a copy of the
    // image takes their (unchanged) selections.
    {
        // The dialogs are built on a copy, so the window's own image is never touched.
        PagerImage image = window.state().image;
        FunctionBitsDialog functionBits(image, 0, {}, &window);
        AlertLengthsDialog alertLengths(image, {}, &window);
        const std::pair<QDialog*, const char*> dialogs[] = {{&functionBits, "dialog-function-bits.png"},
                                                            {&alertLengths, "dialog-alert-lengths.png"}};
        for (const auto& [dialog, file] : dialogs) {
            dialog->show();
            QApplication::processEvents();
            const QString path = dir.filePath(QString::fromLatin1(file));
            if (dialog->grab().save(path)) written << path;
            dialog->close();
        }
    }
    // The window is left on the first page, as start-up shows it.
    window.showPage(WindowPage::FrequencyCodes);
    AboutBox about(QString::fromStdString(window.state().settings.companyName), &window);
    about.show();
    QApplication::processEvents();
    const QString aboutPath = dir.filePath(QStringLiteral("about.png"));
    if (about.grab().save(aboutPath)) written << aboutPath;
    about.close();
    SplashWindow splash(QString::fromStdString(window.state().settings.companyName));
    // Stopping the timer keeps the splash showing while it is grabbed.
    splash.showTimer()->stop();
    splash.show();
    QApplication::processEvents();
    const QString splashPath = dir.filePath(QStringLiteral("splash.png"));
    if (splash.grab().save(splashPath)) written << splashPath;
    splash.close();
    return written;
}

QStringList renderScreenshots(const MainWindowConfig& config, const QString& folder) {
    MainWindow window(config);
    // startUp runs before show, as the window requires.
    window.startUp();
    window.show();
    QApplication::processEvents();
    return saveScreenshots(window, folder);
}

}  // namespace ql480::gui
