#pragma once

#include "TestSupport.h"

#include "appcore/LicenceTerms.h"
#include "names/UserDefaultsKeys.h"
#include "platform/UserDefaults.h"
#include "storage/WhisperModelCatalog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

// A home folder of a user who accepted the terms, finished the onboarding and chose the installed
// Parakeet model (the tiny test model under the default model's name), so the real program starts
// straight into its main window. Needs QUILLVOICE_LICENSE_FILE and QV_TINY_MODEL_DIR.
inline void prepareFinishedHome(const testsupport::TempFolder& home)
{
    const QString models = home.filePath(QStringLiteral(".quillvoice/models/") + WhisperModelCatalog::defaultModels().first().fileName);
    ASSERT_TRUE(QDir().mkpath(models));
    const QDir tiny(QStringLiteral(QV_TINY_MODEL_DIR));
    for (const QString& name : tiny.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(tiny.filePath(name), QDir(models).filePath(name)));

    UserDefaults defaults(home.filePath(QStringLiteral(".config/quillvoice/quillvoice.ini")));
    // The terms the program ships, accepted.
    const LicenceDocument terms = LicenceTerms::loadLicenceDocument(QFileInfo(QStringLiteral(QUILLVOICE_LICENSE_FILE)).path());
    LicenceTerms::recordLicenceDecision(true, terms.version, terms.fingerprint, defaults);
    defaults.setBool(QLatin1String(UserDefaultsKeys::hasCompletedOnboarding), true);
    defaults.setBool(QLatin1String(UserDefaultsKeys::hasSeenOnboardingTutorial), true);
    defaults.setBool(QLatin1String(UserDefaultsKeys::localTranscriptionEnabled), true);
    defaults.setString(QLatin1String(UserDefaultsKeys::selectedWhisperModel), QStringLiteral("00000000-0000-0000-0000-000000000020"));
    defaults.sync();
}
