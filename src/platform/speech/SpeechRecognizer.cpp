/*
 * Gives SpeechRecognizer its defaulted destructor, defined out of line.
 */
#include "platform/speech/SpeechRecognizer.h"

SpeechRecognizer::~SpeechRecognizer() = default;
