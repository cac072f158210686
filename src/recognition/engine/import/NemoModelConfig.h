#pragma once

#include "recognition/engine/ParakeetConfig.h"

#include <QByteArray>
#include <QString>

// The architecture of a NeMo FastConformer TDT model read from its model_config.yaml: every value
// the engine's manifest holds, and a check of every flag that would make the network differ from
// what the engine computes. Keys NeMo fills with a default when absent take that default, as NeMo
// would run the model; the values that set the network's shapes must be present. Every failure is a NemoImportError (configInvalid for unreadable YAML, a
// missing key or a value of the wrong type; unsupportedModel for a value the engine does not run).
struct NemoModelConfig {
    parakeet::ParakeetConfig engine;
    // The tokenizer's SentencePiece vocabulary as the configuration names it ("nemo:" removed);
    // empty when it names none.
    QString vocabularyMember;

    static NemoModelConfig parse(const QByteArray& yaml);
};
