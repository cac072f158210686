#pragma once

#include "platform/InstalledApplications.h"

#include <QHash>

// Installed applications that tests set by hand.
class FixedInstalledApplications : public InstalledApplications {
public:
    QList<DesktopApplication> applications() const override { return installed; }
    QString iconFile(const QString& icon) const override { return iconFiles.value(icon); }

    QList<DesktopApplication> installed;
    // Icon name or path -> image file.
    QHash<QString, QString> iconFiles;
};
