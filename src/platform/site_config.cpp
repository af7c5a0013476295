/*
 * Reads the site settings from an ordered list of INI files and works out where the program looks
 * for those files and its default tables. xdgFolders turns the environment into config and data
 * folders. sitePlaces combines those folders with the program folder into ordered search lists and
 * a start-up save target, which loadSiteSettings and describePlaces then use. Whether the program
 * folder is portable decides whether start-up saves go beside the program or into the user's data
 * folder.
 */
#include "platform/site_config.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <memory>
#include <vector>

#include "platform/boards/board_kinds.h"

namespace ql480::site {

namespace {
// The value of `key` from the first file that has it, top level or under [Site]; `from` gets
// that file's index.
QVariant lookUp(const std::vector<std::unique_ptr<QSettings>>& files, const QString& key, int* from = nullptr) {
    // Within one file, the top-level key beats the [Site] one, and an earlier file beats a later
    // one. If file A has only Site/X and file B has X, A's value is used.
    const QString inSection = QStringLiteral("Site/") + key;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const QSettings& ini = *files[i];
        for (const QString& k : {key, inSection}) {
            if (!ini.contains(k)) continue;
            if (from) *from = static_cast<int>(i);
            return ini.value(k);
        }
    }
    // An invalid QVariant here makes each converter return its fallback.
    return {};
}

bool toBool(const QVariant& v, bool fallback) {
    if (!v.isValid()) return fallback;
    // Case and surrounding spaces are ignored, so " Yes " is true; text such as "2" keeps the
    // fallback.
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("on") || s == QLatin1String("yes"))
        return true;
    if (s == QLatin1String("0") || s == QLatin1String("false") || s == QLatin1String("off") || s == QLatin1String("no"))
        return false;
    return fallback;
}

std::string text(const QVariant& v, const std::string& fallback) {
    if (!v.isValid()) return fallback;
    // A value with a comma comes back as a list; join it again.
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(',')).toStdString();
    return v.toString().toStdString();
}

// A relative path yields an empty string, which callers treat like an unset variable.
QString absoluteOrEmpty(const QString& path) { return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString(); }

void addOnce(QStringList& list, const QString& path) {
    if (!list.contains(path)) list << path;
}
}  // namespace

SiteSettings loadSiteSettings(const QString& iniPath) { return loadSiteSettings(QStringList{iniPath}, nullptr); }

SiteSettings loadSiteSettings(const QStringList& iniPaths, QString* companyFile) {
    SiteSettings s;
    std::vector<std::unique_ptr<QSettings>> files;
    QStringList present;
    for (const QString& path : iniPaths) {
        // Files that are missing are skipped, so indexes into `files` line up with `present`, not
        // with iniPaths.
        if (!QFileInfo(path).isFile()) continue;
        files.push_back(std::make_unique<QSettings>(path, QSettings::IniFormat));
        present << path;
    }
    // Cleared first so it stays empty when no file names a company.
    if (companyFile) companyFile->clear();
    int companyFrom = -1;
    s.companyName = text(lookUp(files, QStringLiteral("CompanyName"), &companyFrom), s.companyName);
    if (companyFile && companyFrom >= 0) *companyFile = present.at(companyFrom);
    s.powerUpText = text(lookUp(files, QStringLiteral("PowerUpText")), s.powerUpText);
    s.rdKeySwitchAlert = toBool(lookUp(files, QStringLiteral("RdKeySwitchAlert")), s.rdKeySwitchAlert);
    const std::string step = text(lookUp(files, QStringLiteral("DefaultChannelStep")), s.defaultChannelStep);
    // Any other step text keeps the default.
    if (step == "5KHz" || step == "6.25KHz") s.defaultChannelStep = step;
    s.ignoreFileCheck = toBool(lookUp(files, QStringLiteral("IgnoreFileCheck")), s.ignoreFileCheck);
    s.extraPorts = text(lookUp(files, QStringLiteral("ExtraPorts")), s.extraPorts);
    s.productionLog = text(lookUp(files, QStringLiteral("ProductionLog")), s.productionLog);
    // The series' capcode ledger; ProductionJournal is its old name.
    s.productionJournal = text(lookUp(files, QStringLiteral("ProductionJournal")), s.productionJournal);
    // Read after the old name, so ProductionLedger wins when both are present.
    s.productionJournal = text(lookUp(files, QStringLiteral("ProductionLedger")), s.productionJournal);
    s.traceFile = text(lookUp(files, QStringLiteral("TraceFile")), s.traceFile);
    // A name that is no board kind keeps the default.
    const std::string kind = text(lookUp(files, QStringLiteral("BoardKind")), s.boardKind);
    if (boardKindNamed(kind)) s.boardKind = kind;
    // Milliseconds the board is given after each read request; other values keep the default.
    if (const QVariant pause = lookUp(files, QStringLiteral("ReadRequestPauseMs")); pause.isValid()) {
        bool ok = false;
        const int ms = pause.toString().trimmed().toInt(&ok);
        // Accepts 0 to 10000 inclusive: "250" is taken, while "-5", "20000" or "abc" keep the
        // default.
        if (ok && ms >= 0 && ms <= 10000) s.readRequestPauseMs = ms;
    }
    return s;
}

XdgFolders xdgFolders(const QProcessEnvironment& env) {
    // HOME comes from the given environment, with QDir::homePath used when it is unset.
    const QString home = env.value(QStringLiteral("HOME"), QDir::homePath());
    XdgFolders x;
    x.configHome = absoluteOrEmpty(env.value(QStringLiteral("XDG_CONFIG_HOME")));
    if (x.configHome.isEmpty()) x.configHome = QDir(home).filePath(QStringLiteral(".config"));
    // Empty and relative entries are dropped and repeats kept once, so "/etc/xdg:rel::/etc/xdg"
    // gives just "/etc/xdg".
    for (const QString& dir : env.value(QStringLiteral("XDG_CONFIG_DIRS")).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (const QString d = absoluteOrEmpty(dir); !d.isEmpty()) addOnce(x.configDirs, d);
    // Falls back to /etc/xdg when no entry was usable.
    if (x.configDirs.isEmpty()) x.configDirs << QStringLiteral("/etc/xdg");
    x.dataHome = absoluteOrEmpty(env.value(QStringLiteral("XDG_DATA_HOME")));
    if (x.dataHome.isEmpty()) x.dataHome = QDir(home).filePath(QStringLiteral(".local/share"));
    return x;
}

QStringList systemProgramFolders() {
    return {QStringLiteral("/usr"),   QStringLiteral("/bin"),   QStringLiteral("/sbin"),  QStringLiteral("/lib"),
            QStringLiteral("/lib32"), QStringLiteral("/lib64"), QStringLiteral("/libx32")};
}

bool isSystemProgramFolder(const QString& folder, const QStringList& systemFolders) {
    // Requires an exact match or a following slash, so "/usr/bin" is inside "/usr" but "/usrx" is
    // not.
    const auto inside = [&](const QString& path) {
        if (path.isEmpty()) return false;
        for (const QString& system : systemFolders) {
            const QString root = QDir::cleanPath(system);
            if (path == root || path.startsWith(root + QLatin1Char('/'))) return true;
        }
        return false;
    };
    // Also tests the resolved path, so a link into a system folder counts. The canonical path is
    // empty for a folder that does not exist, and the lambda rejects an empty path.
    return inside(QDir::cleanPath(folder)) || inside(QFileInfo(folder).canonicalFilePath());
}

SitePlaces sitePlaces(const QString& programFolder, bool buildFolderRun, const XdgFolders& xdg,
                      const std::function<bool(const QString&)>& folderWritable, const QStringList& systemFolders) {
    SitePlaces p;
    p.programFolder = QDir::cleanPath(programFolder);
    const QDir program(p.programFolder);
    const QString beside = program.filePath(QString::fromLatin1(kSiteFileName));
    const QString besideTable = program.filePath(QString::fromLatin1(kDefaultTableName));
    // The caller may supply the writability check; otherwise QFileInfo decides.
    const bool writable = folderWritable ? folderWritable(p.programFolder) : QFileInfo(p.programFolder).isWritable();

    // Save at start-up must never write among the system's programs, whoever runs them.
    if (!writable || (!buildFolderRun && isSystemProgramFolder(p.programFolder, systemFolders))) p.portableReason.clear();
    else if (QFileInfo(beside).isFile()) p.portableReason = QStringLiteral("ql480.ini beside the program");
    else if (QFileInfo(besideTable).isFile()) p.portableReason = QStringLiteral("default.tbl beside the program");
    else if (buildFolderRun) p.portableReason = QStringLiteral("run from its build folder");
    // The order sets precedence. An unwritable or system folder is never portable, even with files
    // beside it, though a build-folder run skips the system test. After that come an ini file
    // beside the program, then a table beside it, then a build-folder run.
    p.portable = !p.portableReason.isEmpty();

    QStringList siteFolders;
    // Search order is user config, then each system config folder, then the program folder, with
    // repeats after the first dropped.
    siteFolders << QDir(xdg.configHome).filePath(QStringLiteral("ql480"));
    for (const QString& dir : xdg.configDirs) addOnce(siteFolders, QDir(dir).filePath(QStringLiteral("ql480")));
    addOnce(siteFolders, p.programFolder);

    // When not portable, a dataHome of /home/u/.local/share gives /home/u/.local/share/ql480/
    // followed by the table name.
    p.startupSaveTable = p.portable ? besideTable
                                    : QDir(QDir(xdg.dataHome).filePath(QStringLiteral("ql480")))
                                          .filePath(QString::fromLatin1(kDefaultTableName));
    // What Save wrote last comes back first.
    p.defaultTables << p.startupSaveTable;
    for (const QString& folder : siteFolders) {
        addOnce(p.settingsFiles, QDir(folder).filePath(QString::fromLatin1(kSiteFileName)));
        addOnce(p.defaultTables, QDir(folder).filePath(QString::fromLatin1(kDefaultTableName)));
    }
    return p;
}

QStringList describePlaces(const SitePlaces& places, const QString& companyFile) {
    QStringList lines;
    lines << QStringLiteral("program folder    %1 (%2)")
                 .arg(places.programFolder,
                      places.portable ? QStringLiteral("portable: ") + places.portableReason : QStringLiteral("installed"));
    for (const QString& f : places.settingsFiles)
        lines << QStringLiteral("settings          %1 (%2)")
                     .arg(f, QFileInfo(f).isFile() ? QStringLiteral("read") : QStringLiteral("absent"));
    // The first existing table is marked as opened at start-up, and any later existing ones as
    // present but not used.
    bool opened = false;
    for (const QString& f : places.defaultTables) {
        QString state = QStringLiteral("absent");
        if (QFileInfo(f).isFile()) {
            state = opened ? QStringLiteral("present, not used") : QStringLiteral("opened at start-up");
            opened = true;
        }
        lines << QStringLiteral("default.tbl       %1 (%2)").arg(f, state);
    }
    lines << QStringLiteral("save at start-up  %1").arg(places.startupSaveTable);
    if (!companyFile.isEmpty()) {
        // The picture is looked for in the folder of the settings file that named the company.
        const QString picture = QFileInfo(companyFile).dir().filePath(QString::fromLatin1(kBackgroundName));
        lines << QStringLiteral("background.gif    %1 (%2)")
                     .arg(picture, QFileInfo(picture).isFile() ? QStringLiteral("read") : QStringLiteral("absent"));
    } else {
        lines << QStringLiteral("background.gif    not used: no settings file names a company of its own");
    }
    return lines;
}

}  // namespace ql480::site
