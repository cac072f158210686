#pragma once

#include "processing/ChatRequestError.h"

// A successful HTTP answer whose body is not a chat-completions reply.
class ChatReplyDecodingError : public ChatRequestError {
public:
    using ChatRequestError::ChatRequestError;
};
