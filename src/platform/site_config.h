#pragma once
// The installation's settings and where the window and the command line find them.
//
// Places, in lookup order:
//   ql480.ini     $XDG_CONFIG_HOME/ql480/, each of $XDG_CONFIG_DIRS/ql480/ (default /etc/xdg), the
//                 program folder. Every file present is read; a key takes its value from the first
//                 file that has it.
//   default.tbl   where File > Save writes right after start-up, then the same folders as ql480.ini;
//                 the first present is opened at start-up.
//   Save at start-up writes beside the program in a portable install, else to
//                 $XDG_DATA_HOME/ql480/default.tbl (default ~/.local/share), creating the folder.
//   background.gif  beside the ql480.ini that named the company.
// A portable install is a program folder the program can write to that holds ql480.ini or
// default.tbl, or the build folder the program was built in. A folder of the system's programs
// (/usr and below, /bin, /sbin) is never portable, even for root: there the run is installed.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/site_settings.h"

namespace ql480::site {

inline constexpr const char* kSiteFileName = "ql480.ini";
inline constexpr const char* kDefaultTableName = "default.tbl";
inline constexpr const char* kBackgroundName = "background.gif";

// Reads CompanyName, PowerUpText, RdKeySwitchAlert, DefaultChannelStep, IgnoreFileCheck,
// ExtraPorts, ProductionLog, ProductionLedger (or its old name ProductionJournal), TraceFile,
// ReadRequestPauseMs and BoardKind (top level or under [Site]). An unknown DefaultChannelStep keeps
// "5KHz", an unknown BoardKind the build's default kind.
SiteSettings loadSiteSettings(const QString& iniPath);

// The settings of several files: each key from the first file that has it. `companyFile`
// (optional) receives the file that named CompanyName, empty when none did.
SiteSettings loadSiteSettings(const QStringList& iniPaths, QString* companyFile);

// The XDG base folders, from the environment with the standard defaults (relative paths are
// ignored, as the standard asks).
struct XdgFolders {
    QString configHome;      // $XDG_CONFIG_HOME or ~/.config
    QStringList configDirs;  // $XDG_CONFIG_DIRS or /etc/xdg
    QString dataHome;        // $XDG_DATA_HOME or ~/.local/share
};
XdgFolders xdgFolders(const QProcessEnvironment& env);

struct SitePlaces {
    QString programFolder;
    bool portable = false;
    QString portableReason;       // why it is portable ("ql480.ini beside the program", ...)
    QStringList settingsFiles;    // ql480.ini candidates, strongest first
    QStringList defaultTables;    // default.tbl candidates, the first present is opened
    QString startupSaveTable;     // where File > Save writes right after start-up
};

// The folders that hold the system's programs and everything below them.
QStringList systemProgramFolders();

// Whether `folder` (as given, or once its links are resolved) is one of `systemFolders` or
// inside one.
bool isSystemProgramFolder(const QString& folder, const QStringList& systemFolders = systemProgramFolders());

// `buildFolderRun`: the program runs from the folder it was built in. `folderWritable`
// answers whether the program may create files in a folder; `systemFolders` are never portable
// (tests replace both).
SitePlaces sitePlaces(const QString& programFolder, bool buildFolderRun, const XdgFolders& xdg,
                      const std::function<bool(const QString&)>& folderWritable = {},
                      const QStringList& systemFolders = systemProgramFolders());

// Lines for `ql480-programmer --paths`: each place with what is there. `companyFile` is the
// settings file that named a company of its own (empty: none did).
QStringList describePlaces(const SitePlaces& places, const QString& companyFile);

}  // namespace ql480::site
