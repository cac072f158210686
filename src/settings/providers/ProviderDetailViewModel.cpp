/*
 * Holds the provider detail page's state: the key field, the stored-key status, the validation
 * result, the save confirmation and the chosen model. saveAndVerify empties the field and stores
 * the key, then verifyAPIKey reads the key back and runs the test through ProviderConnection.
 * m_run is increased by each save and by deleteKey, so a coroutine that resumes after a newer run
 * writes nothing. If the page object is destroyed during a save, the coroutine carries on through
 * the connection alone, so the test outcome still decides the flag.
 */
#include "settings/providers/ProviderDetailViewModel.h"

#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "names/UserDefaultsKeys.h"
#include "settings/providers/ProviderConnection.h"
#include "storage/UnifiedModelRegistry.h"

#include <QPointer>

namespace {

QString modelKey()
{
    return QLatin1String(UserDefaultsKeys::quillvoiceProviderModelOpenai);
}

} // namespace

ProviderDetailViewModel::ProviderDetailViewModel(ProviderConnection& connection, UserDefaults& defaults, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
    , m_defaults(defaults)
    , m_scheduler(scheduler)
{
}

QString ProviderDetailViewModel::selectedModel() const
{
    // A missing or empty stored model falls back to "gpt-4o", so this never returns an empty text.
    const std::optional<QString> stored = m_defaults.stringValue(modelKey());
    if (stored && !stored->isEmpty())
        return *stored;
    return QStringLiteral("gpt-4o");
}

QList<LLMModelDefinition> ProviderDetailViewModel::models()
{
    return UnifiedModelRegistry::llmModels(ProviderType::openAI);
}

void ProviderDetailViewModel::setApiKey(const QString& key)
{
    if (key == m_apiKey)
        return;
    m_apiKey = key;
    emit apiKeyChanged(key);
}

void ProviderDetailViewModel::setShowingDeleteConfirmation(bool showing)
{
    if (showing == m_showingDeleteConfirmation)
        return;
    m_showingDeleteConfirmation = showing;
    emit stateChanged();
}

void ProviderDetailViewModel::setSelectedModel(const QString& modelId)
{
    // The write is skipped only when the same model is already stored. Choosing the default while
    // nothing is stored still writes it, so the choice stops depending on the fallback.
    if (modelId == selectedModel() && m_defaults.hasStoredValue(modelKey()))
        return;
    m_defaults.setString(modelKey(), modelId);
    emit selectedModelChanged(modelId);
}

void ProviderDetailViewModel::setStatus(ValidationStatus status, const QString& message)
{
    // Emits nothing; each caller emits stateChanged once, after all of its changes.
    m_validationStatus = status;
    m_validationMessage = message;
}

QCoro::Task<> ProviderDetailViewModel::checkStoredKey()
{
    QPointer<ProviderDetailViewModel> self(this);
    const ProviderConnection::KeyCheck check = co_await m_connection.checkStoredKey();
    if (!self)
        co_return;
    // Emits only when the stored state or the problem text actually changed.
    if (check.stored != m_hasStoredKey || check.problem != m_keysProblem) {
        m_hasStoredKey = check.stored;
        m_keysProblem = check.problem;
        emit stateChanged();
    }
}

QCoro::Task<> ProviderDetailViewModel::saveAndVerify()
{
    const QString key = m_apiKey.trimmed();
    if (key.isEmpty())
        co_return;
    // The run number taken here is passed to verifyAPIKey, which checks it against m_run after
    // each await.
    const quint64 run = ++m_run;
    // The field empties at once, whatever comes of the save and the test.
    setApiKey(QString());
    m_isSaved = true;
    emit stateChanged();
    // Each save hides its own confirmation, counted from that save.
    m_scheduler.callAfter(savedConfirmationMs, this, [this] {
        m_isSaved = false;
        emit stateChanged();
    });

    QPointer<ProviderDetailViewModel> self(this);
    // The connection is held in a local reference so it can still be reached after this page
    // object is destroyed.
    ProviderConnection& connection = m_connection;
    // A call whose arguments are copied is made in a statement of its own and then awaited: g++ 12
    // destroys the argument temporaries of a call inside a co_await expression twice.
    QCoro::Task<bool> storing = connection.storeKey(key);
    co_await std::move(storing);
    if (!self) {
        // The page has gone; the key is tested all the same, and the outcome still decides the flag.
        const std::optional<QString> stored = co_await connection.storedKey();
        // The key is tested only if the vault holds it; when the save failed, there is nothing to
        // test.
        if (stored == key) {
            QCoro::Task<ProviderConnection::TestOutcome> testing = connection.testKey(key);
            co_await std::move(testing);
        }
        co_return;
    }
    QCoro::Task<> verifying = verifyAPIKey(key, run);
    co_await std::move(verifying);
}

QCoro::Task<> ProviderDetailViewModel::verifyAPIKey(QString key, quint64 run)
{
    QPointer<ProviderDetailViewModel> self(this);
    ProviderConnection& connection = m_connection;
    const std::optional<QString> stored = co_await connection.storedKey();
    if (!self) {
        if (stored == key) {
            QCoro::Task<ProviderConnection::TestOutcome> testing = connection.testKey(key);
            co_await std::move(testing);
        }
        co_return;
    }
    // A newer save or a deletion has increased m_run, so this run leaves the page state to the
    // newer one.
    if (run != m_run)
        co_return;
    // When the read-back differs, either the save failed or another key replaced it, and the page
    // shows this as a failure.
    if (stored != key) {
        setStatus(ValidationStatus::failure, QLatin1String(systemErrorMessage));
        emit stateChanged();
        co_return;
    }
    // The read-back matched, so the vault was readable and any earlier keys problem no longer
    // applies.
    m_keysProblem.clear();
    setStatus(ValidationStatus::validating, QString());
    m_isValidating = true;
    emit stateChanged();

    QCoro::Task<ProviderConnection::TestOutcome> testing = connection.testKey(key);
    const ProviderConnection::TestOutcome outcome = co_await std::move(testing);
    // If the page is gone or a newer run exists, nothing is shown; the connection has already
    // decided the flag.
    if (!self || run != m_run)
        co_return;
    m_isValidating = false;
    // When the outcome was not applied, the status returns to none, because the outcome is about a
    // key that is no longer stored.
    if (!outcome.applied)
        setStatus(ValidationStatus::none, QString());
    else if (outcome.succeeded)
        setStatus(ValidationStatus::success, QString());
    else
        setStatus(ValidationStatus::failure, outcome.message);
    emit stateChanged();
}

QCoro::Task<> ProviderDetailViewModel::deleteKey()
{
    // Increasing m_run makes a running verifyAPIKey drop its result, which is why m_isValidating
    // is reset below.
    ++m_run;
    QPointer<ProviderDetailViewModel> self(this);
    co_await m_connection.deleteKey();
    if (!self)
        co_return;
    // No vault check follows: after the removal, the page assumes no key is stored.
    m_hasStoredKey = false;
    setStatus(ValidationStatus::none, QString());
    // A test that was running no longer reports, and the save confirmation goes with the key.
    m_isValidating = false;
    m_isSaved = false;
    m_showingDeleteConfirmation = false;
    emit stateChanged();
}

#include "moc_ProviderDetailViewModel.cpp"
