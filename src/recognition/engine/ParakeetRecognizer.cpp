/*
 * Serves transcription requests from one shared model that loadModels installs. m_modelMutex
 * guards only the pointer: loading, release and readers hold it briefly, while m_runMutex lets
 * this recogniser run one transcription at a time. Each transcription first copies the pointer
 * under the model lock, then decodes with no model lock held, so the copy keeps that model alive
 * for the whole run. File and span input are each wrapped in a SampleStream, and both go through
 * run.
 */
#include "recognition/engine/ParakeetRecognizer.h"

#include "recognition/engine/AudioFileStream.h"
#include "recognition/engine/ComputeThreads.h"
#include "recognition/engine/LoadedModels.h"
#include "recognition/engine/ParakeetModel.h"
#include "recognition/engine/SpanSampleStream.h"
#include "recognition/engine/SpeechLog.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include <chrono>

using parakeet::AudioFileStream;
using parakeet::ComputeThreads;
using parakeet::ParakeetModel;

// Zero (the default) or a negative count falls back to ComputeThreads::defaultCount().
ParakeetRecognizer::ParakeetRecognizer(int threadCount)
    : m_threadCount(threadCount > 0 ? threadCount : ComputeThreads::defaultCount())
{
}

ParakeetRecognizer::~ParakeetRecognizer() = default;

void ParakeetRecognizer::loadModels(const QString& modelFolder)
{
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<const ParakeetModel> model;
    try {
        // Loading checks or packs the weights on the compute threads. A folder that another
        // recogniser holds already is shared, not read again.
        ComputeThreads::set(m_threadCount);
        model = parakeet::LoadedModels::acquire(modelFolder);
    } catch (const SpeechRecognizerError& error) {
        qCWarning(lcSpeech) << "cannot load the speech model:" << error.what();
        // The same error is rethrown after logging, and m_model is not touched, so a failed load
        // leaves any earlier model in place.
        throw;
    }
    qCInfo(lcSpeech) << "loaded the speech model" << modelFolder << "in"
                     << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() << "s,"
                     << model->loadReport().storedMatrices << "weight matrices as stored,"
                     << model->loadReport().packedMatrices << "packed at load";
    // The lock is taken only for the swap, after the slow load finished without it. isReady and
    // transcriptions that start meanwhile still see the previous model.
    const std::lock_guard lock(m_modelMutex);
    // Only this recogniser's reference to the old model is dropped. A transcription that already
    // copied the pointer keeps that model until it returns.
    m_model = std::move(model);
}

bool ParakeetRecognizer::isReady() const
{
    const std::lock_guard lock(m_modelMutex);
    return m_model != nullptr;
}

void ParakeetRecognizer::release()
{
    const std::lock_guard lock(m_modelMutex);
    m_model.reset();
}

std::shared_ptr<const ParakeetModel> ParakeetRecognizer::model() const
{
    const std::lock_guard lock(m_modelMutex);
    return m_model;
}

std::shared_ptr<const ParakeetModel> ParakeetRecognizer::loadedModel() const
{
    const std::lock_guard lock(m_modelMutex);
    // Throws rather than returning null, so both transcribe paths fail with modelNotLoaded before
    // any audio is opened.
    if (!m_model)
        throw SpeechRecognizerError(SpeechRecognizerError::Kind::modelNotLoaded);
    return m_model;
}

SpeechRecognitionResult ParakeetRecognizer::transcribe(const QString& audioFile, SpeechAudioSource source)
{
    return transcribeWithControl(audioFile, source, {});
}

SpeechRecognitionResult ParakeetRecognizer::transcribeWithControl(const QString& audioFile, SpeechAudioSource,
    const RecognitionControl& control)
{
    const auto start = std::chrono::steady_clock::now();
    const std::shared_ptr<const ParakeetModel> model = loadedModel();
    // Checked before the file is opened, so a request cancelled while waiting does no file work.
    control.throwIfCancelled();
    AudioFileStream stream(audioFile);
    SpeechRecognitionResult result = run(*model, stream, control);
    // Replaces the time the model reported with wall time measured from before the model lookup.
    // It therefore includes opening the file and any wait on m_runMutex.
    result.processingTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

SpeechRecognitionResult ParakeetRecognizer::transcribe(std::span<const float> samples, SpeechAudioSource source)
{
    return transcribeWithControl(samples, source, {});
}

SpeechRecognitionResult ParakeetRecognizer::transcribeWithControl(std::span<const float> samples, SpeechAudioSource,
    const RecognitionControl& control)
{
    // Every call decodes its input from a fresh state, so both sources are handled alike.
    const std::shared_ptr<const ParakeetModel> model = loadedModel();
    parakeet::SpanSampleStream stream(samples);
    return run(*model, stream, control);
}

SpeechRecognitionResult ParakeetRecognizer::run(const ParakeetModel& model, parakeet::SampleStream& samples,
    const RecognitionControl& control)
{
    // Held for the whole decode, so a second call on this recogniser waits here. The model lock is
    // not held, so loadModels and release can still proceed.
    const std::lock_guard lock(m_runMutex);
    // Applied again for every run, not only at load, so this recogniser's count is the one in
    // effect while the model computes.
    ComputeThreads::set(m_threadCount);
    SpeechRecognitionResult result = model.transcribe(samples, nullptr, control);
    qCDebug(lcSpeech) << "transcribed" << result.duration << "s of audio in" << result.processingTime << "s";
    return result;
}
