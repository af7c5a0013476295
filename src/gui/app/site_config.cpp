/*
 * Builds a MainWindowConfig from the installation's places, taking a background picture only when
 * the settings name a company other than the default.
 */
#include "gui/app/site_config.h"

#include <QDir>
#include <QFileInfo>

#include "gui/app/main_window.h"

namespace ql480::gui {

MainWindowConfig windowConfig(const model::PagerModel& pager, const SitePlaces& places, QString* companyFile) {
    MainWindowConfig config(pager, places.programFolder);
    QString named;
    config.settings = loadSiteSettings(places.settingsFiles, &named);
    // Only a company of its own brings a picture.
    if (config.settings.companyName == SiteSettings{}.companyName) named.clear();
    config.defaultTables = places.defaultTables;
    config.startupSaveTable = places.startupSaveTable;
    // The picture is kBackgroundName in the folder of the settings file that named the company.
    if (!named.isEmpty()) config.backgroundPicture = QFileInfo(named).dir().filePath(QString::fromLatin1(kBackgroundName));
    if (companyFile) *companyFile = named;
    return config;
}

}  // namespace ql480::gui
