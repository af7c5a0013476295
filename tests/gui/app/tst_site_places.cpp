// Where the window finds ql480.ini, default.tbl and background.gif, and where File > Save
// writes right after start-up: XDG folders first, the program folder of a portable install last.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/app/main_window.h"
#include "gui/app/site_config.h"
#include "core/editor/frequency_pll.h"
#include "gui/editor/layout.h"
#include "core/files/table_file.h"
#include "platform/files/system_files.h"
#include "core/image/default_images.h"
#include "support/window_test_base.h"

using namespace ql480;
using namespace ql480::gui;
using namespace ql480::gui::testing;

namespace {

// Makes the parent folder first, so a file can be placed in an XDG folder that does not exist yet.
// The file is opened with Truncate, so writing it twice for one path leaves only the second text.
// A failed QVERIFY here returns from this helper only; the calling test goes on and fails at its
// own later checks.
void writeText(const QString& path, const QByteArray& text) {
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// A valid table file on `band` (0..3).
void writeTable(const QString& path, int band) {
    // Builds a whole program state from the default image, sets the band and lets applyBandChoice
    // derive the settings that belong to that band, so the saved file reopens on the same band. It
    // is saved through the real system file system, and the save must report ok.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    s.editor.band = band;
    applyBandChoice(s);
    QVERIFY(saveTableFile(s, path.toStdString(), platform::systemFileSystem()).ok);
}

}  // namespace

// Uses the temporary folder dir_, the window w_, the message sink sink_ and the widget, caption
// and config helpers of WindowTestBase. Each test slot gets a fresh folder from init, so the files
// one row writes never reach the next row.
class SitePlacesTest : public QObject, public WindowTestBase {
    Q_OBJECT

    // The folders of one run: XDG user and system configuration, XDG data, the program's.
    QString home() const { return dir_->filePath(QStringLiteral("home-config")); }
    // Two system configuration folders are made so that tests can check the order among several
    // XDG_CONFIG_DIRS entries, not just one.
    QString system1() const { return dir_->filePath(QStringLiteral("etc-xdg")); }
    QString system2() const { return dir_->filePath(QStringLiteral("opt-xdg")); }
    QString data() const { return dir_->filePath(QStringLiteral("data")); }
    QString program() const { return dir_->filePath(QStringLiteral("bin")); }
    // The order of the system folders is the lookup order: system1 is searched before system2, and
    // the test tables rely on that.
    XdgFolders xdg() const { return {home(), {system1(), system2()}, data()}; }

    // The folder of a place named in a test table.
    QString folderOf(const QString& place) const {
        // Each XDG place keeps its files in a ql480 subfolder. Any other name, "program" included,
        // maps to the program folder itself, where ql480.ini and default.tbl sit directly with no
        // subfolder.
        if (place == QLatin1String("home")) return home() + QStringLiteral("/ql480");
        if (place == QLatin1String("system")) return system1() + QStringLiteral("/ql480");
        if (place == QLatin1String("system2")) return system2() + QStringLiteral("/ql480");
        if (place == QLatin1String("data")) return data() + QStringLiteral("/ql480");
        return program();
    }

    // Drops the previous window before building the new one, so only one window is alive at a
    // time. The sink is cleared so that checks on sink_.messages see only what this start-up
    // reports. startUp runs before show, so the loaded table and settings are in place when the
    // window appears. A window that never becomes active only logs a warning.
    MainWindow& openWith(const SitePlaces& places) {
        w_.reset();
        sink_.clear();
        w_ = std::make_unique<MainWindow>(windowConfig(model::ql480Model(), places), &sink_);
        w_->startUp();
        w_->show();
        if (!QTest::qWaitForWindowActive(w_.get())) qWarning("window did not become active");
        return *w_;
    }

private slots:
    // The program folder must exist in every test, since the portable checks look for files beside
    // the program and ask whether that folder can be written.
    void init() {
        QVERIFY(makeFolder());
        QVERIFY(QDir().mkpath(program()));
    }
    // Destroys the window after each test, before the next init replaces the folder its files live
    // in.
    void cleanup() { w_.reset(); }

    // With only HOME set, every folder is derived from it. For example, HOME=/home/dealer gives
    // configHome /home/dealer/.config, dataHome /home/dealer/.local/share and the single system
    // folder /etc/xdg.
    void xdgFoldersFromTheEnvironment() {
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), QStringLiteral("/home/dealer"));
        XdgFolders x = xdgFolders(env);
        QCOMPARE(x.configHome, QStringLiteral("/home/dealer/.config"));
        QCOMPARE(x.configDirs, QStringList{QStringLiteral("/etc/xdg")});
        QCOMPARE(x.dataHome, QStringLiteral("/home/dealer/.local/share"));
        // Set values win; relative ones are ignored, as the standard asks.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/cfg"));
        // "relative" is dropped because it is not absolute, and the trailing slash of /site/b/ is
        // removed, leaving /site/a and /site/b.
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), QStringLiteral("/site/a:relative:/site/b/"));
        // A relative XDG_DATA_HOME is ignored in the same way, so dataHome falls back to the
        // HOME-derived default.
        env.insert(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("data"));
        x = xdgFolders(env);
        QCOMPARE(x.configHome, QStringLiteral("/cfg"));
        QCOMPARE(x.configDirs, (QStringList{QStringLiteral("/site/a"), QStringLiteral("/site/b")}));
        QCOMPARE(x.dataHome, QStringLiteral("/home/dealer/.local/share"));
    }

    // Each ql480.ini present names the greeting after its place; the strongest one wins.
    void settingsLookupOrder_data() {
        // present lists the places that get a ql480.ini. greeting is the PowerUpText expected
        // after all the files are merged.
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("greeting");
        // With no file at all, the greeting is the built-in PowerUpText.
        QTest::newRow("none") << QStringList{} << QStringLiteral("KESTROVANE");
        QTest::newRow("beside the program") << QStringList{"program"} << QStringLiteral("program");
        QTest::newRow("system over beside") << QStringList{"program", "system"} << QStringLiteral("system");
        QTest::newRow("second system dir") << QStringList{"program", "system2"} << QStringLiteral("system2");
        QTest::newRow("first system dir first") << QStringList{"system2", "system"} << QStringLiteral("system");
        QTest::newRow("user over all") << QStringList{"program", "system", "home"} << QStringLiteral("home");
    }
    // Each file names its own place as the greeting, so the merged value tells which file won. For
    // example, with program and system present, the greeting is "system".
    void settingsLookupOrder() {
        QFETCH(QStringList, present);
        QFETCH(QString, greeting);
        for (const QString& place : present)
            writeText(folderOf(place) + QStringLiteral("/ql480.ini"), "PowerUpText=" + place.toUtf8() + "\n");
        const SitePlaces places = sitePlaces(program(), false, xdg());
        // settingsFiles runs from strongest to weakest: user, first system folder, second system
        // folder, then beside the program. It lists all four whether or not they exist.
        QCOMPARE(places.settingsFiles,
                 (QStringList{home() + "/ql480/ql480.ini", system1() + "/ql480/ql480.ini",
                              system2() + "/ql480/ql480.ini", program() + "/ql480.ini"}));
        // loadSiteSettings is called with nullptr, which stands for no message sink here.
        const SiteSettings s = loadSiteSettings(places.settingsFiles, nullptr);
        QCOMPARE(QString::fromStdString(s.powerUpText), greeting);
    }

    // Keys come one by one from the strongest file that has them; the picture from beside
    // the file that named the company.
    void settingsMergedKeyByKeyAndPictureBesideTheCompanyFile() {
        // PowerUpText is set in both home and system1. The home value MINE is stronger and must
        // win over SITE.
        writeText(home() + "/ql480/ql480.ini", "PowerUpText=MINE\n");
        // CompanyName sits under a [Site] section here and at top level in the program file. The
        // system1 value must still win, so section and top-level keys count as the same key.
        writeText(system1() + "/ql480/ql480.ini", "[Site]\nCompanyName=Acme Paging\nPowerUpText=SITE\n");
        // DefaultChannelStep appears only in the weakest file, so it must still come through the
        // merge.
        writeText(program() + "/ql480.ini", "CompanyName=Other\nDefaultChannelStep=6.25KHz\n");
        QImage tile(10, 12, QImage::Format_RGB32);
        tile.fill(Qt::red);
        // The picture is written in PNG format under the .gif name. The window must load it by its
        // content, not by its extension.
        QVERIFY(tile.save(system1() + "/ql480/background.gif", "PNG"));
        const SitePlaces places = sitePlaces(program(), false, xdg());
        QString companyFile;
        // companyFile receives the file whose CompanyName won. The background picture is then
        // looked for beside that file, not in the strongest file overall.
        const MainWindowConfig config = windowConfig(model::ql480Model(), places, &companyFile);
        QCOMPARE(QString::fromStdString(config.settings.powerUpText), QStringLiteral("MINE"));
        QCOMPARE(QString::fromStdString(config.settings.companyName), QStringLiteral("Acme Paging"));
        QCOMPARE(QString::fromStdString(config.settings.defaultChannelStep), QStringLiteral("6.25KHz"));
        QCOMPARE(companyFile, system1() + "/ql480/ql480.ini");
        QCOMPARE(config.backgroundPicture, system1() + "/ql480/background.gif");
        MainWindow& w = openWith(places);
        // The tab strip's picture is 10x12, the size of the tile, which shows the window loaded
        // that file.
        QCOMPARE(w.tabStrip()->picture().size(), QSize(10, 12));
    }

    // Portable or installed, and so where Save at start-up writes.
    void portableOrInstalled_data() {
        // The columns are: the file placed beside the program, whether the program runs from its
        // build folder, whether its folder can be written, whether that folder lies among the
        // system's program folders, and the portable result expected.
        QTest::addColumn<QString>("beside");  // file beside the program, or empty
        QTest::addColumn<bool>("buildFolder");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("systemFolder");  // the program folder is among the system's programs
        QTest::addColumn<bool>("portable");
        QTest::newRow("installed") << QString() << false << true << false << false;
        QTest::newRow("ql480.ini beside") << QStringLiteral("ql480.ini") << false << true << false << true;
        QTest::newRow("default.tbl beside") << QStringLiteral("default.tbl") << false << true << false << true;
        QTest::newRow("build folder") << QString() << true << true << false << true;
        QTest::newRow("ql480.ini beside, folder not writable") << QStringLiteral("ql480.ini") << false << false << false << false;
        // A build folder is not portable either when its folder cannot be written.
        QTest::newRow("build folder not writable") << QString() << true << false << false << false;
        // As root in /usr/bin: the folder may be written, yet the run is installed.
        QTest::newRow("ql480.ini beside, system folder") << QStringLiteral("ql480.ini") << false << true << true << false;
        QTest::newRow("default.tbl beside, system folder") << QStringLiteral("default.tbl") << false << true << true << false;
        // A build folder stays portable even inside a system folder. Only the rows with a file
        // beside the program become installed because of the system folder.
        QTest::newRow("build folder inside a system folder") << QString() << true << true << true << true;
    }
    void portableOrInstalled() {
        QFETCH(QString, beside);
        QFETCH(bool, buildFolder);
        QFETCH(bool, writable);
        QFETCH(bool, systemFolder);
        QFETCH(bool, portable);
        if (beside == QLatin1String("ql480.ini")) writeText(program() + "/ql480.ini", "PowerUpText=HI\n");
        if (beside == QLatin1String("default.tbl")) writeTable(program() + "/default.tbl", 2);
        // The system folder list is either the whole temporary folder, which contains program(),
        // or /usr, which does not. This is how the row chooses whether the program folder counts
        // as a system one.
        const QStringList systemFolders{systemFolder ? dir_->path() : QStringLiteral("/usr")};
        const SitePlaces places =
            sitePlaces(program(), buildFolder, xdg(), [&](const QString&) { return writable; }, systemFolders);
        QCOMPARE(places.portable, portable);
        // A portable run saves beside the program; an installed run saves in the XDG data folder
        // under ql480.
        QCOMPARE(places.startupSaveTable, portable ? program() + "/default.tbl" : data() + "/ql480/default.tbl");
        // The place Save writes comes back first at the next start.
        QCOMPARE(places.defaultTables.front(), places.startupSaveTable);
    }

    // The system's program folders, as given or reached through a link; nothing else.
    void systemProgramFolders_data() {
        // Each row is a folder and whether isSystemProgramFolder must accept it.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("system");
        QTest::newRow("/usr/bin") << QStringLiteral("/usr/bin") << true;
        QTest::newRow("/usr/local/bin") << QStringLiteral("/usr/local/bin") << true;
        QTest::newRow("/bin") << QStringLiteral("/bin") << true;
        QTest::newRow("/sbin/") << QStringLiteral("/sbin/") << true;
        QTest::newRow("/usr") << QStringLiteral("/usr") << true;
        // /usrlocal/bin begins with the characters of /usr but is not inside it, so the test shows
        // that whole path parts are compared, not a string prefix.
        QTest::newRow("/usrlocal/bin") << QStringLiteral("/usrlocal/bin") << false;
        QTest::newRow("/binaries") << QStringLiteral("/binaries") << false;
        QTest::newRow("/opt/ql480") << QStringLiteral("/opt/ql480") << false;
        QTest::newRow("/home/dealer/ql480") << QStringLiteral("/home/dealer/ql480") << false;
        // After the .. parts are resolved the path is /home/dealer, which is outside /usr.
        QTest::newRow("out of /usr by ..") << QStringLiteral("/usr/bin/../../home/dealer") << false;
    }
    void systemProgramFolders() {
        QFETCH(QString, folder);
        QFETCH(bool, system);
        QCOMPARE(isSystemProgramFolder(folder), system);
    }
    // The link is made inside the temporary folder and points to /usr/bin. It must count as a
    // system folder because its target is one, while the plain program folder beside it does not.
    void linkIntoASystemFolderIsASystemFolder() {
        const QString link = dir_->filePath(QStringLiteral("tools"));
        QVERIFY(QFile::link(QStringLiteral("/usr/bin"), link));
        QVERIFY(isSystemProgramFolder(link));
        QVERIFY(!isSystemProgramFolder(program()));
    }

    // Save right after start-up: the data folder (made on the way) when the program folder
    // is not writable or among the system's programs, and the next start opens what was saved.
    void saveAtStartupWritesTheDataFolderWhenTheProgramFolderIsNotWritable_data() {
        // The two ways a run is installed even though ql480.ini sits beside the program: the
        // folder cannot be written, or it is a system folder that can be written.
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("systemFolder");
        QTest::newRow("not writable") << false << false;
        QTest::newRow("system folder, writable") << true << true;
    }
    void saveAtStartupWritesTheDataFolderWhenTheProgramFolderIsNotWritable() {
        QFETCH(bool, writable);
        QFETCH(bool, systemFolder);
        writeText(program() + "/ql480.ini", "PowerUpText=HI\n");
        // This time program() itself is named as a system folder.
        const QStringList systemFolders{systemFolder ? program() : QStringLiteral("/usr")};
        const SitePlaces places =
            sitePlaces(program(), false, xdg(), [&](const QString&) { return writable; }, systemFolders);
        MainWindow& w = openWith(places);
        // Start-up alone must not create the data folder; only the Save below does.
        QVERIFY(!QFileInfo::exists(data() + "/ql480"));
        // Choosing index 0 selects the band "929-932MHz", which the reopened window must show
        // again.
        c<QComboBox>("cboDft")->setCurrentIndex(0);
        w.actionSave();
        QVERIFY2(sink_.messages.empty(), qPrintable(sink_.texts().join('|')));
        // The saved table is 2048 bytes long. The file beside the program must stay absent.
        QCOMPARE(QFileInfo(data() + "/ql480/default.tbl").size(), 2048);
        QVERIFY(!QFileInfo::exists(program() + "/default.tbl"));
        QVERIFY(caption().endsWith("[" + data() + "/ql480/default.tbl]"));
        // Reopening with the same places has to find the saved file first, since startupSaveTable
        // heads defaultTables.
        MainWindow& again = openWith(places);
        QCOMPARE(c<QComboBox>("cboDft")->currentText(), QStringLiteral("929-932MHz"));
        QCOMPARE(QString::fromStdString(again.state().tablePath), data() + "/ql480/default.tbl");
    }

    // Which default.tbl start-up opens (each on its own band), and where Save then writes.
    void defaultTableLookupOrder_data() {
        // present names the places that get a default.tbl; opened is the place whose file start-up
        // must open, or empty when none of them is used.
        QTest::addColumn<bool>("portable");
        QTest::addColumn<QStringList>("present");  // places, each with its own band
        QTest::addColumn<QString>("opened");
        QTest::newRow("installed: system") << false << QStringList{"system"} << QStringLiteral("system");
        QTest::newRow("installed: user over system") << false << QStringList{"system", "home"} << QStringLiteral("home");
        QTest::newRow("installed: saved over user") << false << QStringList{"home", "data"} << QStringLiteral("data");
        QTest::newRow("installed: second system dir") << false << QStringList{"system2"} << QStringLiteral("system2");
        QTest::newRow("portable: beside over user") << true << QStringList{"home", "program"} << QStringLiteral("program");
        QTest::newRow("portable: user, none beside") << true << QStringList{"home", "system"} << QStringLiteral("home");
        QTest::newRow("portable: data folder unused") << true << QStringList{"data"} << QString();
    }
    void defaultTableLookupOrder() {
        QFETCH(bool, portable);
        QFETCH(QStringList, present);
        QFETCH(QString, opened);
        // Each place's file on a band of its own where two compete.
        const QMap<QString, int> band{{"home", 0}, {"system", 1}, {"system2", 3}, {"data", 1}, {"program", 3}};
        // The band names listed in band order, so band.value(place) indexes this list.
        const QStringList bandTexts{"929-932MHz", "400-499MHz", "130-180MHz", "130-180MHz-GP(RoHS)"};
        for (const QString& place : present) writeTable(folderOf(place) + "/default.tbl", band.value(place));
        const SitePlaces places = sitePlaces(program(), portable, xdg());
        QCOMPARE(places.portable, portable);
        MainWindow& w = openWith(places);
        QVERIFY2(sink_.messages.empty(), qPrintable(sink_.texts().join('|')));
        // With no file opened, the window starts on band 2. In the row "portable: data folder
        // unused", the data file is on band 1, yet "130-180MHz" is expected, which proves that the
        // data file was ignored.
        const QString expectedBand = bandTexts.value(opened.isEmpty() ? 2 : band.value(opened));
        QCOMPARE(c<QComboBox>("cboDft")->currentText(), expectedBand);
        // The caption names the file that was opened.
        if (!opened.isEmpty()) QVERIFY(caption().endsWith("[" + folderOf(opened) + "/default.tbl]"));
        // Save writes to the start-up save place whichever file was opened.
        QCOMPARE(QString::fromStdString(w.state().tablePath), places.startupSaveTable);
    }

    // `ql480 new` reads the same ql480.ini as the window and writes what the window's Save
    // writes right after start-up; a rule naming a site setting sees the same value.
    void commandLineStartsAsTheWindowDoes() {
        // RdKeySwitchAlert=0 is a site setting that the "set" call further down depends on.
        writeText(home() + "/ql480/ql480.ini", "PowerUpText=ACME\nDefaultChannelStep=6.25KHz\nRdKeySwitchAlert=0\n");
        // The program folder cannot be written, so the run is installed and Save writes to
        // data()/ql480/default.tbl.
        const SitePlaces places = sitePlaces(program(), false, xdg(), [](const QString&) { return false; });
        MainWindow& w = openWith(places);
        w.actionSave();
        QVERIFY2(sink_.messages.empty(), qPrintable(sink_.texts().join('|')));
        QFile saved(data() + "/ql480/default.tbl");
        QVERIFY(saved.open(QIODevice::ReadOnly));

        // The command line learns the folders only from the environment. Pointing the XDG
        // variables at the test's folders makes it read the same ql480.ini that the window read.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), system1());
        env.insert(QStringLiteral("XDG_DATA_HOME"), data());
        // Runs the command-line tool for up to 30 seconds. It returns the exit code and the
        // standard error text followed by the standard output text.
        auto ql480 = [&](const QStringList& args) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(QL480_BINARY_DIR "/src/cli/ql480"), args);
            p.waitForFinished(30000);
            return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput()));
        };
        const QString made = dir_->filePath(QStringLiteral("new.tbl"));
        const auto created = ql480({QStringLiteral("new"), made});
        QVERIFY2(created.first == 0, qPrintable(created.second));
        QFile file(made);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The table made by `new` must match the window's save byte for byte.
        QCOMPARE(file.readAll(), saved.readAll());
        // RdKeySwitchAlert=0: the RD key box stores "RD Key Pager Off".
        const auto set = ql480({QStringLiteral("set"), made, QStringLiteral("rd_key_pager_off=on")});
        QVERIFY2(set.first == 0, qPrintable(set.second));
        // --paths must report the user ql480.ini as read.
        const auto paths = ql480({QStringLiteral("--paths")});
        QVERIFY2(paths.second.contains(QStringLiteral("settings          %1/ql480/ql480.ini (read)").arg(home())),
                 qPrintable(paths.second));
    }

    // `ql480-programmer --paths` run from the build folder: a portable install that reads
    // the XDG folders of its environment first.
    void pathsOptionPrintsThePlaces() {
        // Only the system ql480.ini exists, so the user file is listed as absent and the system
        // file as read.
        writeText(system1() + "/ql480/ql480.ini", "CompanyName=Acme Paging\n");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), system1());
        env.insert(QStringLiteral("XDG_DATA_HOME"), data());
        // The GUI program needs a platform even just to print paths, and offscreen lets it run
        // without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QL480_BINARY_DIR "/src/gui/ql480-programmer"), {QStringLiteral("--paths")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // The first line states the portable reason: the program runs from its build folder.
        QVERIFY2(lines.value(0).endsWith(QStringLiteral("(portable: run from its build folder)")), qPrintable(lines.value(0)));
        // Settings files are listed strongest first: the absent user file comes before the system
        // file that was read.
        QCOMPARE(lines.value(1), QStringLiteral("settings          %1/ql480/ql480.ini (absent)").arg(home()));
        QCOMPARE(lines.value(2), QStringLiteral("settings          %1/ql480/ql480.ini (read)").arg(system1()));
        // The picture is looked for beside the file that named the company, here in system1.
        QVERIFY(lines.contains(QStringLiteral("background.gif    %1/ql480/background.gif (absent)").arg(system1())));
        // The exact save folder is left unchecked; only that the save line ends in default.tbl.
        QVERIFY(lines.filter(QStringLiteral("save at start-up  ")).value(0).endsWith(QStringLiteral("/default.tbl")));
    }
};

// Creates the application object and runs the slots, with init and cleanup around each test
// function and each data row.
QTEST_MAIN(SitePlacesTest)
#include "tst_site_places.moc"
#include "core/model/pager_model.h"
