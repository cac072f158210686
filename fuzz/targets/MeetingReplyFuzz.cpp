// The chat model's replies to the meeting requests, read by the strict decoder into each of the
// four contracts; the citations of a plan reply are checked against a small document.
#include "FuzzSupport.h"

#include "meeting/intelligence/MeetingIntelligence.h"
#include "meeting/intelligence/MeetingIntelligenceError.h"
#include "meeting/intelligence/MeetingStrictDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The reference document is built on the first call and reused by every later run; it gives
    // verifiedReference one known id and two numbered pages to check a plan reply's citations
    // against.
    static const QList<MeetingDocument> documents = [] {
        MeetingDocument document;
        document.id = QUuid::fromString(QStringLiteral("6F1C2A4E-0000-4000-8000-000000000001"));
        document.name = QStringLiteral("Brief.pdf");
        document.pages = {{1, QStringLiteral("The budget is set quarterly by the board.")}, {2, QStringLiteral("Invoices are approved weekly.")}};
        return QList<MeetingDocument>{document};
    }();
    // fromUtf8 turns invalid byte sequences into replacement characters, so every input reaches
    // the decoders as some text.
    const QString reply = QString::fromUtf8(fuzzsupport::bytes(data, size));
    try {
        const MeetingAIRunSheet sheet = MeetingStrictDecoder::decodeRunSheet(reply);
        for (const MeetingAIRunSheet::Topic& topic : sheet.topics) {
            // A topic whose references are absent yields an empty list, so nothing is verified for
            // it.
            for (const MeetingAIReference& reference : topic.references.value_or(QList<MeetingAIReference>()))
                (void)MeetingIntelligence::verifiedReference(reference, documents);
        }
    } catch (const MeetingIntelligenceError&) {
    }
    // Each decoder has its own try block, so a rejection by one still lets the later decoders see
    // the same reply.
    try {
        (void)MeetingStrictDecoder::decodeChatResponse(reply);
    } catch (const MeetingIntelligenceError&) {
    }
    try {
        (void)MeetingStrictDecoder::decodeGuidanceReply(reply);
    } catch (const MeetingIntelligenceError&) {
    }
    try {
        (void)MeetingStrictDecoder::decodeReportExtraction(reply);
    } catch (const MeetingIntelligenceError&) {
    }
    return 0;
}
