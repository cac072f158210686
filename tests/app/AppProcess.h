#pragma once

#include "TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// The real program, started with a private home folder. The maker's services point at a port of
// 127.0.0.1 where nothing listens, unless a test points them at its own server, so the program
// never reaches another address.
inline QProcessEnvironment appEnvironment(const testsupport::TempFolder& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    environment.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUILLVOICE_UPDATE_FEED_URL"), QStringLiteral("http://127.0.0.1:9/updates/appcast.xml"));
    environment.insert(QStringLiteral("QUILLVOICE_API_BASE_URL"), QStringLiteral("http://127.0.0.1:9/"));
    environment.insert(QStringLiteral("QUILLVOICE_OPENAI_BASE_URL"), QStringLiteral("http://127.0.0.1:9/"));
    return environment;
}
