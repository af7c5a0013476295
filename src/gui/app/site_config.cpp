#include "app/site_config.h"

#include <QFileInfo>
#include <QSettings>

namespace ql480::gui {

namespace {
QVariant lookUp(const QSettings& ini, const QString& key) {
    if (ini.contains(key)) return ini.value(key);
    const QString inSection = QStringLiteral("Site/") + key;
    if (ini.contains(inSection)) return ini.value(inSection);
    return {};
}

bool toBool(const QVariant& v, bool fallback) {
    if (!v.isValid()) return fallback;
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
}  // namespace

SiteSettings loadSiteSettings(const QString& iniPath) {
    SiteSettings s;
    if (!QFileInfo::exists(iniPath)) return s;
    const QSettings ini(iniPath, QSettings::IniFormat);
    s.companyName = text(lookUp(ini, QStringLiteral("CompanyName")), s.companyName);
    s.powerUpText = text(lookUp(ini, QStringLiteral("PowerUpText")), s.powerUpText);
    s.rdKeySwitchAlert = toBool(lookUp(ini, QStringLiteral("RdKeySwitchAlert")), s.rdKeySwitchAlert);
    const std::string step = text(lookUp(ini, QStringLiteral("DefaultChannelStep")), s.defaultChannelStep);
    if (step == "5KHz" || step == "6.25KHz") s.defaultChannelStep = step;
    s.ignoreFileCheck = toBool(lookUp(ini, QStringLiteral("IgnoreFileCheck")), s.ignoreFileCheck);
    s.extraPorts = text(lookUp(ini, QStringLiteral("ExtraPorts")), s.extraPorts);
    s.productionLog = text(lookUp(ini, QStringLiteral("ProductionLog")), s.productionLog);
    s.traceFile = text(lookUp(ini, QStringLiteral("TraceFile")), s.traceFile);
    // Milliseconds the board is given after each read request; other values keep the default.
    if (const QVariant pause = lookUp(ini, QStringLiteral("ReadRequestPauseMs")); pause.isValid()) {
        bool ok = false;
        const int ms = pause.toString().trimmed().toInt(&ok);
        if (ok && ms >= 0 && ms <= 10000) s.readRequestPauseMs = ms;
    }
    return s;
}

}  // namespace ql480::gui
