// What the chat server answers: a reply body of a successful request, and the error body of an
// unsuccessful one (the status is taken from the first two bytes).
#include "FuzzSupport.h"

#include "processing/ChatReplyDecodingError.h"
#include "processing/ChatResponse.h"
#include "processing/ProviderError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body = fuzzsupport::bytes(data, size);
    try {
        (void)ChatResponse::decode(body);
    } catch (const ChatReplyDecodingError&) {
    }
    const int status = size >= 2 ? 400 + (data[0] << 8 | data[1]) % 200 : 500;
    const ProviderError error = ProviderError::fromErrorReply(status, body.mid(2));
    (void)error.errorDescription();
    return 0;
}
