/*
 * Tests the start-up step that shows the licence terms and records their acceptance in user
 * defaults. TermsFixture writes a LICENSE file into a temporary folder. It then runs
 * LicenceBootstrap with the real window prompt, wrapped so that each showing is counted and a
 * scripted answer is played on the window. Alerts about an unusable text are counted instead of
 * shown. Acceptance is keyed on a SHA-256 fingerprint of the exact text bytes, so the tests check
 * when the window comes back, how each way of declining ends, and when the step is skipped.
 */
#include "TestSupport.h"

#include "appcore/LicenceTerms.h"
#include "appcore/views/LicenceAgreementDialog.h"
#include "appcore/views/LicenceBootstrap.h"
#include "platform/UserDefaults.h"
#include "names/UserDefaultsKeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

struct TermsFixture {
    void writeTerms(const QByteArray& bytes)
    {
        // Truncate lets one fixture replace the terms between runs without leftover bytes from a
        // longer earlier text.
        QFile file(folder.filePath(QStringLiteral("LICENSE")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Runs the step with the real terms window; `answer` acts on the window once it is up.
    LicenceBootstrap::Outcome runWithWindow(const std::function<void(LicenceAgreementDialog&)>& answer, bool testHost = false, bool fullApp = false)
    {
        LicenceBootstrap::Prompt prompt = LicenceBootstrap::windowPrompt();
        const auto ask = prompt.askForAcceptance;
        // Wraps the original ask so that the real window still opens; the counter records each
        // time the terms are shown.
        prompt.askForAcceptance = [this, ask, answer](const LicenceDocument& document) {
            ++shown;
            // The timer is queued before ask is called, so the answer runs from the event loop
            // once the window is up rather than before it exists.
            QTimer::singleShot(0, [answer] {
                auto* dialog = qobject_cast<LicenceAgreementDialog*>(QApplication::activeModalWidget());
                if (!dialog) {
                    ADD_FAILURE() << "the terms window is not the modal window";
                    // If the wrong window is modal, every open dialog is rejected so that ask can
                    // return and the test does not hang.
                    for (QWidget* widget : QApplication::topLevelWidgets()) {
                        if (auto* shown = qobject_cast<QDialog*>(widget))
                            shown->reject();
                    }
                    return;
                }
                answer(*dialog);
            });
            return ask(document);
        };
        prompt.reportUnavailable = [this](const QString&) { ++alerts; };
        return LicenceBootstrap::run(folder.path(), defaults, testHost, fullApp, prompt);
    }

    QString storedFingerprint() const
    {
        // An absent value reads as an empty string, which lets the decline cases compare against
        // the earlier fingerprint directly.
        return defaults.stringValue(QLatin1String(UserDefaultsKeys::quillvoiceLicenceAcceptedFingerprint)).value_or(QString());
    }

    testsupport::TempFolder folder;
    // Declared after folder because members are built in declaration order and the settings file
    // lives in that folder.
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    int shown = 0;
    int alerts = 0;
};

void clickAgree(LicenceAgreementDialog& dialog)
{
    dialog.findChild<QPushButton*>(QStringLiteral("licence.agree"))->click();
}

} // namespace

TEST(Terms, ShownUntilAcceptedAndAgainWhenTheTextChanges)
{
    TermsFixture f;
    f.writeTerms("Quillvoice terms\n\nBe kind.\n");

    const LicenceBootstrap::Outcome first = f.runWithWindow(clickAgree);
    EXPECT_TRUE(first.proceed);
    EXPECT_EQ(f.shown, 1);
    EXPECT_EQ(f.defaults.stringValue(QLatin1String(UserDefaultsKeys::quillvoiceLicenceAcceptedVersion)), QStringLiteral("1"));
    // The fingerprint is the hex SHA-256 of the exact file bytes, so the value changes with any
    // single byte, as the blank-line case below shows.
    EXPECT_EQ(f.storedFingerprint(), QString::fromLatin1(QCryptographicHash::hash("Quillvoice terms\n\nBe kind.\n", QCryptographicHash::Sha256).toHex()));
    EXPECT_TRUE(f.defaults.stringValue(QLatin1String(UserDefaultsKeys::quillvoiceLicenceAcceptedAt)).has_value());

    // Accepted: the next start shows nothing.
    EXPECT_TRUE(f.runWithWindow(clickAgree).proceed);
    EXPECT_EQ(f.shown, 1);

    // One more blank line is another text.
    f.writeTerms("Quillvoice terms\n\nBe kind.\n\n");
    EXPECT_TRUE(f.runWithWindow(clickAgree).proceed);
    EXPECT_EQ(f.shown, 2);

    // A stored version without a fingerprint is no acceptance.
    f.defaults.remove(QLatin1String(UserDefaultsKeys::quillvoiceLicenceAcceptedFingerprint));
    // The version is still stored, so showing the window again proves that the fingerprint, not
    // the version, decides acceptance.
    EXPECT_TRUE(f.runWithWindow(clickAgree).proceed);
    EXPECT_EQ(f.shown, 3);
}

TEST(Terms, EveryWayOfDecliningEndsWithStatusZeroAndKeepsAnEarlierAcceptance)
{
    const std::pair<const char*, std::function<void(LicenceAgreementDialog&)>> declines[] = {
        {"Quit", [](LicenceAgreementDialog& d) { d.findChild<QPushButton*>(QStringLiteral("licence.quit"))->click(); }},
        {"Escape", [](LicenceAgreementDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close button", [](LicenceAgreementDialog& d) { d.close(); }},
    };
    for (const auto& [name, decline] : declines) {
        // A fresh fixture for each way of declining, so each one starts from its own accepted
        // terms.
        TermsFixture f;
        f.writeTerms("Old terms");
        ASSERT_TRUE(f.runWithWindow(clickAgree).proceed);
        const QString earlier = f.storedFingerprint();
        f.writeTerms("New terms");
        const LicenceBootstrap::Outcome outcome = f.runWithWindow(decline);
        EXPECT_FALSE(outcome.proceed) << name;
        EXPECT_EQ(outcome.exitCode, 0) << name;
        EXPECT_EQ(f.storedFingerprint(), earlier) << name;
    }

    // Return does not accept: the window stays until a button is pressed.
    TermsFixture f;
    f.writeTerms("Terms");
    bool stillOpenAfterReturn = false;
    const LicenceBootstrap::Outcome outcome = f.runWithWindow([&](LicenceAgreementDialog& dialog) {
        QTest::keyClick(&dialog, Qt::Key_Return);
        // Return is tried on the window and on the agree button itself; neither one accepts.
        QTest::keyClick(dialog.findChild<QPushButton*>(QStringLiteral("licence.agree")), Qt::Key_Return);
        stillOpenAfterReturn = dialog.isVisible();
        dialog.findChild<QPushButton*>(QStringLiteral("licence.quit"))->click();
    });
    EXPECT_TRUE(stillOpenAfterReturn);
    EXPECT_FALSE(outcome.proceed);
    EXPECT_FALSE(f.defaults.hasStoredValue(QLatin1String(UserDefaultsKeys::quillvoiceLicenceAcceptedVersion)));
}

TEST(Terms, AnUnusableTextShowsTheAlertAndEndsAsAFailure)
{
    // The three cases are a missing file, a text of whitespace only, and bytes that are not valid
    // UTF-8. Each must fail with exit code 1 before any window opens.
    const std::optional<QByteArray> texts[] = {std::nullopt, QByteArray(" \n\t\r\n  "), QByteArray("Terms \xff\xfe broken")};
    for (const auto& text : texts) {
        TermsFixture f;
        if (text)
            f.writeTerms(*text);
        const LicenceBootstrap::Outcome outcome = f.runWithWindow(clickAgree);
        EXPECT_FALSE(outcome.proceed);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(f.alerts, 1);
        EXPECT_EQ(f.shown, 0);
    }
}

TEST(Terms, ATestHostSkipsTheStepUnlessTheFullApplicationWasAskedFor)
{
    TermsFixture f;
    f.writeTerms("Terms");
    // The arguments are testHost and fullApp: a test host on its own skips the step yet still
    // proceeds.
    EXPECT_TRUE(f.runWithWindow(clickAgree, true, false).proceed);
    EXPECT_EQ(f.shown, 0);
    EXPECT_TRUE(f.runWithWindow(clickAgree, true, true).proceed);
    EXPECT_EQ(f.shown, 1);
}

TEST(Terms, TheShippedTextIsUsable)
{
    const LicenceDocument document = LicenceTerms::loadLicenceDocument(QStringLiteral(QUILLVOICE_RESOURCES_SOURCE));
    EXPECT_EQ(document.version, QStringLiteral("1"));
    // 64 hex characters are the 32 bytes of a SHA-256 digest.
    EXPECT_EQ(document.fingerprint.size(), 64);
}
