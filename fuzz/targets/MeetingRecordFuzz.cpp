// What a meeting folder holds that another program may have changed: meeting.json and a
// document's page-index file, read as the meeting library reads them. A record that reads and can
// be written must read again after it is written, or a save would leave a meeting that no longer
// loads.
#include "FuzzSupport.h"

#include "meeting/model/MeetingLibrary.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = fuzzsupport::bytes(data, size);
    (void)MeetingLibrary::decodeIndex(bytes);
    const std::optional<MeetingSession> session = MeetingLibrary::decodeRecord(bytes);
    if (!session)
        return 0;
    (void)session->plainTranscript();
    (void)session->currentTopic();
    if (session->unwritableReason())
        return 0;
    MeetingSession stored = *session;
    for (MeetingDocument& document : stored.documents)
        document.pages.clear();
    if (!MeetingLibrary::decodeRecord(MeetingLibrary::encode(stored.toJson())))
        std::abort();
    return 0;
}
