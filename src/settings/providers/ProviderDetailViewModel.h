#pragma once

#include "storage/LLMModelDefinition.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class ProviderConnection;
class Scheduler;
class UserDefaults;

// The state of the provider detail page and its operations: the key field, the save and its
// test request, the removal, and the chat-model choice. The page binds to it and calls the
// operations; one is made each time the page is shown, so the state starts afresh on every visit.
//
// The key is never put into the field: the page only learns whether a verified key is stored.
// Main thread only.
class ProviderDetailViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString apiKey READ apiKey WRITE setApiKey NOTIFY apiKeyChanged)
    Q_PROPERTY(bool isSaved READ isSaved NOTIFY stateChanged)
    Q_PROPERTY(ValidationStatus validationStatus READ validationStatus NOTIFY stateChanged)
    Q_PROPERTY(QString validationMessage READ validationMessage NOTIFY stateChanged)
    Q_PROPERTY(bool isValidating READ isValidating NOTIFY stateChanged)
    Q_PROPERTY(bool hasStoredKey READ hasStoredKey NOTIFY stateChanged)
    Q_PROPERTY(QString keysProblem READ keysProblem NOTIFY stateChanged)
    Q_PROPERTY(bool showingDeleteConfirmation READ showingDeleteConfirmation WRITE setShowingDeleteConfirmation NOTIFY stateChanged)
    Q_PROPERTY(QString selectedModel READ selectedModel WRITE setSelectedModel NOTIFY selectedModelChanged)

public:
    enum class ValidationStatus { none, validating, success, failure };
    Q_ENUM(ValidationStatus)

    static constexpr char systemErrorMessage[] = "System Error: Could not save to vault. Check system log.";
    static constexpr int savedConfirmationMs = 3000;

    ProviderDetailViewModel(ProviderConnection& connection, UserDefaults& defaults, Scheduler& scheduler, QObject* parent = nullptr);

    QString apiKey() const { return m_apiKey; }
    bool isSaved() const { return m_isSaved; }
    ValidationStatus validationStatus() const { return m_validationStatus; }
    QString validationMessage() const { return m_validationMessage; }
    bool isValidating() const { return m_isValidating; }
    bool hasStoredKey() const { return m_hasStoredKey; }
    // Why the saved keys could not be read when the page looked, else empty; a saved key that
    // reads back clears it.
    QString keysProblem() const { return m_keysProblem; }
    bool showingDeleteConfirmation() const { return m_showingDeleteConfirmation; }
    // The chat model of every request that names none: quillvoice_provider_model_openai, else
    // "gpt-4o".
    QString selectedModel() const;
    // The catalogue's OpenAI chat models, in catalogue order.
    static QList<LLMModelDefinition> models();

    void setApiKey(const QString& key);
    void setShowingDeleteConfirmation(bool showing);
    void setSelectedModel(const QString& modelId);

    // "Save & Verify" is enabled while the field is not empty (as typed) and no test runs.
    bool canSave() const { return !m_apiKey.isEmpty() && !m_isValidating; }

    // Run each time the page is shown: whether a verified key is stored; clears a stale flag.
    QCoro::Task<> checkStoredKey();
    // Stores the trimmed field text in the vault, empties the field, checks the vault's copy and
    // sends the test request. A field of white space only does nothing.
    QCoro::Task<> saveAndVerify();
    // Removes the key and the flag; closes the confirmation.
    QCoro::Task<> deleteKey();

signals:
    void apiKeyChanged(const QString& key);
    void stateChanged();
    void selectedModelChanged(const QString& modelId);

private:
    QCoro::Task<> verifyAPIKey(QString key, quint64 run);
    void setStatus(ValidationStatus status, const QString& message);

    ProviderConnection& m_connection;
    UserDefaults& m_defaults;
    Scheduler& m_scheduler;

    QString m_apiKey;
    bool m_isSaved = false;
    ValidationStatus m_validationStatus = ValidationStatus::none;
    QString m_validationMessage;
    bool m_isValidating = false;
    bool m_hasStoredKey = false;
    QString m_keysProblem;
    bool m_showingDeleteConfirmation = false;
    // Counts the saves and removals of this page: only the latest one's outcome is shown.
    quint64 m_run = 0;
};
