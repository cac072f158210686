// The switch of the AI styles: what it shows and stores for each combination of verified flags,
// keys in the key-ring and stored value, and when it asks for a key instead.
#include "modes/StylesModuleSwitch.h"
#include "names/UserDefaultsKeys.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One row of the table: flagged providers get their verified flag set in the defaults, withKey
// providers are the ones the lookup reports a key for, and stored is the value written before the
// switch exists. The rest are expectations: shownBefore is isOn after refresh, storedAfter is the
// stored value after setOn(flipTo) (nullopt means the key is still absent), and sheet says whether
// apiKeyRequired fires once.
struct SwitchCase {
    const char* name;
    QStringList flagged;
    QStringList withKey;
    // Absent: the key was never written.
    std::optional<bool> stored;
    bool flipTo;
    bool shownBefore;
    std::optional<bool> storedAfter;
    bool sheet;
};

// Gives queued work, such as a future's continuation or a queued signal, several passes of the
// event loop before the checks. Five passes rather than one leave room for work that queues
// further work.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Each case gets its own temporary folder and defaults file, so no stored value or flag leaks from
// one case into the next. Traced for "stored on without a provider shows off": openai has a key
// but no flag, so the switch shows off even though true is stored; switching on then opens the
// sheet, leaves the stored true in place and the switch stays off.
TEST(StylesModuleSwitch, FlagsKeysAndStoredValue)
{
    const QString key = QLatin1String(UserDefaultsKeys::stylesModuleEnabled);
    const QList<SwitchCase> cases{
        {"nothing verified, switched on", {}, {}, std::nullopt, true, false, std::nullopt, true},
        {"flag without key", {"openai"}, {}, false, true, false, false, true},
        {"key without flag", {}, {"openai"}, false, true, false, false, true},
        {"flag and key of different providers", {"groq"}, {"openai"}, false, true, false, false, true},
        {"stored on without a provider shows off", {}, {"openai"}, true, true, false, true, true},
        {"the last provider counts", {"anthropic"}, {"anthropic"}, false, true, false, true, false},
        {"stored on with a provider shows on", {"perplexity"}, {"perplexity"}, true, false, true, false, false},
        {"off is always stored", {}, {}, true, false, false, false, false},
        {"an unknown provider does not count", {"mistral"}, {"mistral"}, false, true, false, false, true},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
        for (const QString& id : c.flagged)
            defaults.setBool(QLatin1String(UserDefaultsKeys::providerVerifiedPrefix) + id, true);
        if (c.stored)
            defaults.setBool(key, *c.stored);
        QStringList asked;
        // The lookup stub records which ids it was asked about and answers with those that appear
        // in withKey, as an already finished future.
        StylesModuleSwitch toggle(defaults, [&](const QStringList& ids) {
            asked = ids;
            QStringList found;
            for (const QString& id : ids) {
                if (c.withKey.contains(id))
                    found.append(id);
            }
            return QtFuture::makeReadyFuture(found);
        });
        int sheets = 0;
        QObject::connect(&toggle, &StylesModuleSwitch::apiKeyRequired, [&] { ++sheets; });
        toggle.refresh();
        settle();
        EXPECT_EQ(toggle.isOn(), c.shownBefore);
        // An empty asked list passes as well; the check only forbids looking up a provider that
        // has no verified flag.
        for (const QString& id : asked)
            EXPECT_TRUE(c.flagged.contains(id)) << "only flagged providers are looked up: " << id.toStdString();

        toggle.setOn(c.flipTo);
        settle();
        EXPECT_EQ(sheets, c.sheet ? 1 : 0);
        // Folds "no stored value" into nullopt, so a key that was never written is told apart from
        // a stored false.
        EXPECT_EQ(defaults.hasStoredValue(key) ? std::optional<bool>(defaults.boolValue(key)) : std::nullopt, c.storedAfter);
        // The switch ends up on only when it was switched on and no sheet was asked for; a request
        // for a key leaves it off.
        EXPECT_EQ(toggle.isOn(), c.flipTo && !c.sheet);
    }
}

TEST(StylesModuleSwitch, AProviderVerifiedLaterShowsTheStoredValueWithoutATouch)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    defaults.setBool(QLatin1String(UserDefaultsKeys::stylesModuleEnabled), true);
    QPromise<QStringList> pending;
    // The lookup returns the same pending promise's future on every call, so no answer arrives
    // until the promise is finished below.
    StylesModuleSwitch toggle(defaults, [&](const QStringList&) { return pending.future(); });
    int changes = 0;
    QObject::connect(&toggle, &StylesModuleSwitch::changed, [&] { ++changes; });
    toggle.refresh();
    // Checked right after the first refresh, with no flag set and the lookup's answer still
    // outstanding.
    EXPECT_FALSE(toggle.isOn()) << "nothing verified yet";

    defaults.setBool(QLatin1String(UserDefaultsKeys::providerVerifiedPrefix) + QStringLiteral("groq"), true);
    // The flag is set between the two refreshes; the second refresh is the only one made while a
    // provider is verified.
    toggle.refresh();
    pending.start();
    // The future reports the result only once the promise is started, given the result and
    // finished; settle then lets the switch take it up.
    pending.addResult(QStringList{QStringLiteral("groq")});
    pending.finish();
    settle();
    EXPECT_TRUE(toggle.isOn());
    // Exactly one changed signal, for the move from off to on, even though refresh ran twice.
    EXPECT_EQ(changes, 1);
}

} // namespace
