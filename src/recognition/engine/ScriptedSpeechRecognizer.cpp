/*
 * Test double for SpeechRecognizer: every call is appended to `m_calls`, and each transcription
 * takes the next queued result or error. All state sits behind one mutex, so tests can script it
 * and read it back from other threads. Readiness comes from the loaded folder unless
 * `setReadyOverride` forces it.
 */
#include "recognition/engine/ScriptedSpeechRecognizer.h"

#include <stdexcept>

void ScriptedSpeechRecognizer::enqueueResult(const SpeechRecognitionResult& result)
{
    const std::lock_guard lock(m_mutex);
    m_outcomes.emplace_back(result);
}

void ScriptedSpeechRecognizer::enqueueError(const SpeechRecognizerError& error)
{
    const std::lock_guard lock(m_mutex);
    m_outcomes.emplace_back(error);
}

void ScriptedSpeechRecognizer::setLoadError(const std::optional<SpeechRecognizerError>& error)
{
    const std::lock_guard lock(m_mutex);
    m_loadError = error;
}

void ScriptedSpeechRecognizer::setReadyOverride(std::optional<bool> ready)
{
    const std::lock_guard lock(m_mutex);
    m_readyOverride = ready;
}

std::vector<ScriptedSpeechRecognizer::Call> ScriptedSpeechRecognizer::calls() const
{
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

QString ScriptedSpeechRecognizer::loadedFolder() const
{
    const std::lock_guard lock(m_mutex);
    return m_loadedFolder.value_or(QString());
}

void ScriptedSpeechRecognizer::loadModels(const QString& modelFolder)
{
    const std::lock_guard lock(m_mutex);
    // The call is recorded before the scripted load error is thrown, so failed loads also show up
    // in `calls()`.
    m_calls.push_back(Call{Call::Kind::loadModels, modelFolder, 0, SpeechAudioSource::system});
    if (m_loadError)
        throw *m_loadError;
    // A failed load leaves any earlier folder in place, matching the base class's rule.
    m_loadedFolder = modelFolder;
}

bool ScriptedSpeechRecognizer::isReady() const
{
    const std::lock_guard lock(m_mutex);
    return readyLocked();
}

bool ScriptedSpeechRecognizer::readyLocked() const
{
    // Called with `m_mutex` already held; `isReady` would lock it a second time.
    return m_readyOverride.value_or(m_loadedFolder.has_value());
}

SpeechRecognitionResult ScriptedSpeechRecognizer::transcribe(const QString& audioFile, SpeechAudioSource source)
{
    return nextOutcome(Call{Call::Kind::transcribeFile, audioFile, 0, source});
}

SpeechRecognitionResult ScriptedSpeechRecognizer::transcribe(std::span<const float> samples, SpeechAudioSource source)
{
    return nextOutcome(Call{Call::Kind::transcribeSamples, QString(), samples.size(), source});
}

void ScriptedSpeechRecognizer::release()
{
    const std::lock_guard lock(m_mutex);
    m_calls.push_back(Call{Call::Kind::release, QString(), 0, SpeechAudioSource::system});
    // Clears the folder only; queued outcomes and overrides survive a release.
    m_loadedFolder.reset();
}

SpeechRecognitionResult ScriptedSpeechRecognizer::nextOutcome(Call call)
{
    const std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
    // The call is recorded even when it is refused. A not-ready refusal leaves the queue
    // untouched, so queued outcomes wait for a later call.
    if (!readyLocked())
        throw SpeechRecognizerError(SpeechRecognizerError::Kind::modelNotLoaded);
    if (m_outcomes.empty())
        throw std::logic_error("ScriptedSpeechRecognizer: no transcription outcome queued");
    // Outcomes are consumed in queue order, and a queued error is consumed just like a result.
    const auto outcome = std::move(m_outcomes.front());
    m_outcomes.pop_front();
    if (const auto* error = std::get_if<SpeechRecognizerError>(&outcome))
        throw *error;
    return std::get<SpeechRecognitionResult>(outcome);
}
