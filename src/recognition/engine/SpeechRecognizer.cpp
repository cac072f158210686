#include "recognition/engine/SpeechRecognizer.h"

SpeechRecognizer::~SpeechRecognizer() = default;
