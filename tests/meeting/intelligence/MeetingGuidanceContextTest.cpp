/*
 * Tests the context fingerprint that decides whether facilitator guidance saved on a topic still
 * fits the meeting. contextFingerprint hashes the session fields that guidance depends on with
 * SHA-256 and writes 64 lower-case hex digits. storedGuidance returns a topic's guidance only
 * while its saved fingerprint equals the current one. ContextFingerprinter reaches the same value
 * incrementally, using the Sha256 class and MeetingCompactJson's number writer. The later tests
 * therefore replay long edit sequences, awkward texts and large spreads of doubles, and require
 * the running and whole results to agree every time.
 */
#include "meeting/intelligence/MeetingCompactJson.h"
#include "meeting/intelligence/MeetingGuidanceContext.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>

namespace guidance = MeetingFacilitatorGuidance;

namespace {

// A small but complete session: two topics, the second current and citing a document, one dated
// document, and a transcript stored later-first, so that ordering by start time is exercised.
MeetingSession session()
{
    MeetingSession session = MeetingSession::newDraft();
    session.company = QStringLiteral("Acme");
    MeetingTopic first, second;
    first.title = QStringLiteral("Budget");
    first.question = QStringLiteral("How?");
    second.title = QStringLiteral("Tools");
    MeetingReference reference;
    reference.documentID = QUuid::createUuid();
    reference.documentName = QStringLiteral("a.md");
    reference.excerpt = QStringLiteral("quote");
    second.references = {reference};
    session.topics = {first, second};
    session.currentTopicID = second.id;
    MeetingDocument document;
    document.name = QStringLiteral("a.md");
    document.pages = {{1, QStringLiteral("text")}};
    document.importedAt = QDateTime(QDate(2025, 3, 1), QTime(9, 0), QTimeZone::utc());
    session.documents = {document};
    MeetingTranscriptSegment early, late;
    early.speaker = QStringLiteral("Me");
    early.text = QStringLiteral("hello");
    early.startTime = 1;
    early.endTime = 2;
    late.speaker = QStringLiteral("Teams");
    late.text = QStringLiteral("hi");
    late.startTime = 5;
    late.endTime = 6;
    // The segment starting at 5 s is stored before the one starting at 1 s.
    session.transcript = {late, early};
    return session;
}

} // namespace

TEST(MeetingGuidanceContextTest, WhatTheFingerprintFollows)
{
    const MeetingSession base = session();
    const QString fingerprint = guidance::contextFingerprint(base);
    // 64 characters is the hex form of a 32-byte SHA-256 digest; the result is lower case, and a
    // second call gives the same value.
    EXPECT_EQ(fingerprint.size(), 64);
    EXPECT_EQ(fingerprint, fingerprint.toLower());
    EXPECT_EQ(guidance::contextFingerprint(base), fingerprint);

    struct Case {
        const char* name;
        std::function<void(MeetingSession&)> change;
        bool changes;
    };
    // Each case changes one thing on a copy of the base, and the flag says whether the fingerprint
    // must move. Guidance stored on a topic must not count, or saving guidance would at once make
    // it stale. Segment ids and the stored order do not count, and neither do the chat and the
    // final document.
    const QList<Case> cases = {
        {"title", [](MeetingSession& s) { s.title += QLatin1Char(' '); }, true},
        {"company", [](MeetingSession& s) { s.company.clear(); }, true},
        {"objective", [](MeetingSession& s) { s.objective = QStringLiteral("x"); }, true},
        {"a point's question", [](MeetingSession& s) { s.topics[0].question = QStringLiteral("Why?"); }, true},
        {"a point's status", [](MeetingSession& s) { s.topics[0].status = MeetingTopicStatus::covered; }, true},
        {"a point's notes", [](MeetingSession& s) { s.topics[0].notes = QStringLiteral("n"); }, true},
        {"a point's references", [](MeetingSession& s) { s.topics[1].references[0].excerpt = QStringLiteral("other"); }, true},
        {"points reordered", [](MeetingSession& s) { s.topics.swapItemsAt(0, 1); }, true},
        {"a point added", [](MeetingSession& s) { s.topics.append(MeetingTopic{}); }, true},
        {"another current point", [](MeetingSession& s) { s.currentTopicID = s.topics[0].id; }, true},
        {"a segment's text", [](MeetingSession& s) { s.transcript[0].text = QStringLiteral("hey"); }, true},
        {"a segment's end", [](MeetingSession& s) { s.transcript[1].endTime = 2.5; }, true},
        {"a segment removed", [](MeetingSession& s) { s.transcript.removeFirst(); }, true},
        {"a document's pages", [](MeetingSession& s) { s.documents[0].pages[0].text = QStringLiteral("new"); }, true},
        {"a document's import date", [](MeetingSession& s) { s.documents[0].importedAt = s.documents[0].importedAt.addSecs(1); }, true},
        {"guidance stored in a point",
         [](MeetingSession& s) {
             s.topics[1].facilitatorGuidance = QStringLiteral("Ask");
             s.topics[1].facilitatorGuidanceFingerprint = QStringLiteral("f");
             s.topics[1].facilitatorGuidanceUpdatedAt = QDateTime::currentDateTimeUtc();
         },
         false},
        {"segment ids", [](MeetingSession& s) { s.transcript[0].id = QUuid::createUuid(); }, false},
        {"stored order of segments", [](MeetingSession& s) { s.transcript.swapItemsAt(0, 1); }, false},
        {"the chat and the final document",
         [](MeetingSession& s) {
             s.chat.append(MeetingChatMessage{});
             s.finalDocument = QStringLiteral("# Notes");
         },
         false},
    };
    for (const Case& testCase : cases) {
        // Copied, so the cases do not build on one another.
        MeetingSession changed = base;
        testCase.change(changed);
        EXPECT_EQ(guidance::contextFingerprint(changed) != fingerprint, testCase.changes) << testCase.name;
    }

    // A current id naming no point counts as none.
    MeetingSession dangling = base, none = base;
    dangling.currentTopicID = QUuid::createUuid();
    none.currentTopicID.reset();
    // A current id that matches no topic fingerprints the same as no current topic.
    EXPECT_EQ(guidance::contextFingerprint(dangling), guidance::contextFingerprint(none));

    MeetingSession broken = base;
    broken.transcript[0].startTime = std::numeric_limits<double>::quiet_NaN();
    // A start time that is not a number turns the fingerprint into the fixed text
    // "invalid-context" instead of a hash.
    EXPECT_EQ(guidance::contextFingerprint(broken), QStringLiteral("invalid-context"));
}

TEST(MeetingGuidanceContextTest, SavedGuidanceIsCurrentOnlyWithItsFingerprint)
{
    MeetingSession meeting = session();
    const QString fingerprint = guidance::contextFingerprint(meeting);
    // The fresh session has no guidance saved.
    EXPECT_FALSE(guidance::storedGuidance(meeting));

    // Saved with the current fingerprint, the guidance comes back exactly as stored, surrounding
    // whitespace included.
    meeting.topics[1].facilitatorGuidance = QStringLiteral("\n  Ask who signs.  \n");
    meeting.topics[1].facilitatorGuidanceFingerprint = fingerprint;
    EXPECT_EQ(guidance::storedGuidance(meeting), QStringLiteral("\n  Ask who signs.  \n"));
    // Passing the matching fingerprint explicitly gives the same result; any other fingerprint
    // gives nothing.
    EXPECT_EQ(guidance::storedGuidance(meeting, fingerprint), QStringLiteral("\n  Ask who signs.  \n"));
    EXPECT_FALSE(guidance::storedGuidance(meeting, QStringLiteral("other")));

    // Whitespace-only guidance counts as none.
    meeting.topics[1].facilitatorGuidance = QStringLiteral(" \n\t ");
    EXPECT_FALSE(guidance::storedGuidance(meeting));

    meeting.topics[1].facilitatorGuidance = QStringLiteral("Ask");
    // Changing a title moves the fingerprint away from the saved one.
    meeting.topics[0].title = QStringLiteral("Changed");
    EXPECT_FALSE(guidance::storedGuidance(meeting)); // the context moved on

    // A new draft yields nothing, whatever fingerprint is given.
    MeetingSession empty = MeetingSession::newDraft();
    EXPECT_FALSE(guidance::storedGuidance(empty, QStringLiteral("any")));
}

TEST(MeetingGuidanceContextTest, TopicContentsAndDigests)
{
    const MeetingSession meeting = session();
    // One entry per topic, holding what the fingerprint reads from that topic.
    const QList<guidance::TopicContent> contents = guidance::topicContents(meeting.topics);
    ASSERT_EQ(contents.size(), 2);
    EXPECT_EQ(contents[1].references, meeting.topics[1].references);
    // The entry writes seven JSON keys, and fromJson restores an equal entry.
    EXPECT_EQ(contents[1].toJson().keys().size(), 7);
    EXPECT_EQ(guidance::TopicContent::fromJson(contents[1].toJson()), contents[1]);

    MeetingSession withGuidance = meeting;
    withGuidance.topics[0].facilitatorGuidance = QStringLiteral("x");
    // Guidance on a topic is left out of its content.
    EXPECT_EQ(guidance::topicContents(withGuidance.topics), contents);

    // hexByteStrings splits a digest into one two-digit lower-case hex string per byte, so the
    // digest of "abc" gives 32 pieces starting with "ba".
    const QStringList pieces = SHA256Digest::hexByteStrings(QCryptographicHash::hash("abc", QCryptographicHash::Sha256));
    ASSERT_EQ(pieces.size(), 32);
    EXPECT_EQ(pieces[0], QStringLiteral("ba"));
    EXPECT_EQ(pieces.join(QString()), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(MeetingGuidanceContextTest, TheRunningFingerprintEqualsTheWholeOne)
{
    // Lengths around the 64-byte block and its 56-byte padding limit, added in uneven pieces.
    for (const int size : {0, 1, 55, 56, 63, 64, 65, 119, 120, 1000, 100000}) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (int index = 0; index < size; ++index)
            bytes[index] = char((index * 131 + 7) & 0xff);
        Sha256 running;
        // 37-byte pieces cross the 64-byte block boundaries at a different offset for each size.
        for (int start = 0; start < size; start += 37)
            running.addData(bytes.mid(start, 37));
        EXPECT_EQ(running.result(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)) << size;
        // Reading result twice gives the same answer, so reading it leaves the running state
        // intact.
        EXPECT_EQ(running.result(), running.result());
    }
    // A copy, and an assignment, taken after a common prefix finish apart from the original.
    Sha256 prefix;
    prefix.addData(QByteArray(100, 'p'));
    Sha256 copied = prefix, assigned;
    assigned.addData("dropped", 7);
    // Assignment replaces whatever the target had hashed, so "dropped" leaves no trace. After a
    // copy or an assignment, each object goes on independently.
    assigned = prefix;
    prefix.addData("one", 3);
    copied.addData("two", 3);
    EXPECT_EQ(prefix.result(), QCryptographicHash::hash(QByteArray(100, 'p') + "one", QCryptographicHash::Sha256));
    EXPECT_EQ(copied.result(), QCryptographicHash::hash(QByteArray(100, 'p') + "two", QCryptographicHash::Sha256));
    EXPECT_EQ(assigned.result(), QCryptographicHash::hash(QByteArray(100, 'p'), QCryptographicHash::Sha256));

    // One fingerprinter follows one meeting through the steps below and must agree with a fresh
    // whole computation after each one. This tests any state it carries between calls.
    guidance::ContextFingerprinter fingerprinter;
    MeetingSession meeting = session();
    // The title needs JSON escaping: curly quotes, a backslash, a newline and a non-ASCII letter.
    meeting.title = QStringLiteral("Quarterly “review” \\ \n ü");
    const std::function<void(MeetingSession&)> changes[] = {
        [](MeetingSession&) {},
        [](MeetingSession& m) { m.topics[0].notes += QStringLiteral("n"); },
        [](MeetingSession& m) { m.topics[0].notes += QStringLiteral("ö\t"); },
        [](MeetingSession& m) { m.currentTopicID = m.topics[0].id; },
        [](MeetingSession& m) { m.currentTopicID = QUuid::createUuid(); },
        [](MeetingSession& m) { m.currentTopicID = m.topics[1].id; }, // a point seen before
        [](MeetingSession& m) { m.topics.removeAt(1); },               // the current id names no point now
        [](MeetingSession& m) { m.topics.append(MeetingTopic{}); m.currentTopicID = m.topics.last().id; },
        [](MeetingSession& m) { m.documents[0].pages[0].text = QStringLiteral("changed"); },
        [](MeetingSession& m) { m.transcript[1].text = QStringLiteral("changed"); },
        [](MeetingSession& m) { m.company.clear(); },
        [](MeetingSession& m) { m.objective = QStringLiteral("new"); },
        [](MeetingSession& m) { m.transcript[0].endTime = std::numeric_limits<double>::infinity(); },
        [](MeetingSession& m) { m.transcript[0].endTime = 9; },
        [](MeetingSession& m) { m.documents[0].importedAt = QDateTime(); },
        [](MeetingSession& m) { m.documents.clear(); },
        // Passages arriving, moving and leaving, as a live transcript does.
        [](MeetingSession& m) { m.transcript.append(MeetingTranscriptSegment{QUuid::createUuid(), QStringLiteral("Ann"), QStringLiteral("later"), 50, 51}); },
        [](MeetingSession& m) { m.transcript.append(MeetingTranscriptSegment{QUuid::createUuid(), QString(), QStringLiteral("first"), -1, 0}); },
        [](MeetingSession& m) { m.transcript.append(MeetingTranscriptSegment{QUuid::createUuid(), QString(), QStringLiteral("tie"), 50, 52}); },
        [](MeetingSession& m) { std::swap(m.transcript[m.transcript.size() - 1], m.transcript[m.transcript.size() - 3]); }, // equal starts swap
        [](MeetingSession& m) { m.transcript.last().startTime = -0.0; },
        [](MeetingSession& m) { m.transcript.last().startTime = 0.0; },
        [](MeetingSession& m) { m.transcript.last().speaker = QStringLiteral("Bo"); },
        [](MeetingSession& m) { m.transcript[0].id = m.transcript[1].id; }, // a damaged record repeats an id
        [](MeetingSession& m) { m.transcript[1].text = QStringLiteral("again"); },
        [](MeetingSession& m) { m.transcript.removeAt(1); },
        [](MeetingSession& m) { m.transcript[0].startTime = std::numeric_limits<double>::quiet_NaN(); },
        [](MeetingSession& m) { m.transcript[0].startTime = 2; },
        [](MeetingSession& m) { m.transcript.clear(); },
        [](MeetingSession& m) { m.transcript.append(MeetingTranscriptSegment{QUuid::createUuid(), QString(), QStringLiteral("alone"), 1, 2}); },
        [](MeetingSession& m) { m.transcript.append(MeetingTranscriptSegment{QUuid::createUuid(), QString(), QStringLiteral("next"), 3, 4}); },
        [](MeetingSession& m) { m.topics[0].notes += QStringLiteral("!"); }, // the fields before the transcript change
        [](MeetingSession& m) { m.transcript.append(MeetingTranscriptSegment{QUuid::createUuid(), QString(), QStringLiteral("end"), 5, 6}); },
        [](MeetingSession& m) { m.currentTopicID = m.topics[0].id; },
        [](MeetingSession& m) { m.transcript.append(MeetingTranscriptSegment{QUuid::createUuid(), QString(), QStringLiteral("later"), 7, 8}); },
        [](MeetingSession& m) { m.transcript[0].text = QStringLiteral("first changed"); }, // an early passage after the hashed ones
        [](MeetingSession& m) { m.transcript.removeLast(); },
        [](MeetingSession& m) { m.transcript.append(MeetingTranscriptSegment{QUuid::createUuid(), QString(), QStringLiteral("last"), 9, 10}); },
        // Several at once, the later one first; then one tying the last start; then one that is
        // not a number; then one after the last again.
        [](MeetingSession& m) {
            // Two segments arrive in one step, the later one appended first.
            m.transcript.append(MeetingTranscriptSegment{QUuid::createUuid(), QString(), QStringLiteral("twelve"), 12, 13});
            m.transcript.append(MeetingTranscriptSegment{QUuid::createUuid(), QString(), QStringLiteral("eleven"), 11, 12});
        },
        [](MeetingSession& m) { m.transcript.append(MeetingTranscriptSegment{QUuid::createUuid(), QString(), QStringLiteral("tie"), 12, 14}); },
        [](MeetingSession& m) { m.transcript.append(MeetingTranscriptSegment{QUuid::createUuid(), QString(), QStringLiteral("nan"), NAN, 15}); },
        [](MeetingSession& m) { m.transcript.removeLast(); },
        [](MeetingSession& m) { m.transcript.append(MeetingTranscriptSegment{QUuid::createUuid(), QString(), QStringLiteral("after"), 20, 21}); },
        [](MeetingSession& m) { m.transcript.append(MeetingTranscriptSegment{QUuid::createUuid(), QString(), QStringLiteral("before"), 19, 20}); },
    };
    // The changes are cumulative: each runs on the result of those before it.
    for (const auto& change : changes) {
        change(meeting);
        EXPECT_EQ(fingerprinter.fingerprint(meeting), guidance::contextFingerprint(meeting));
    }
}

TEST(MeetingGuidanceContextTest, TheRunningFingerprintWritesTextAndTimesAsTheWholeOne)
{
    // The running fingerprint writes passages and names itself; each text and time must come out
    // as the whole document writes it, or saved guidance would look stale.
    QString controls;
    // Every code unit below 0x20, each of which JSON writes in escaped form.
    for (char16_t unit = 0; unit < 0x20; ++unit)
        controls += QChar(unit);
    // Empty text, characters JSON escapes, non-ASCII characters including the line and paragraph
    // separators, surrogate pairs, and broken surrogates.
    const QString texts[] = {
        QString(),
        controls,
        QStringLiteral("quote \" backslash \\ slash / delete \x7f"),
        QStringLiteral("é ß ü — “” € \u2028 \u2029 \ufeff \uffff"),
        QStringLiteral("emoji 😀 and 𝄞"),
        QString(QChar(0xd800)) + QStringLiteral("x"),  // a high surrogate without its pair
        QStringLiteral("x") + QChar(0xdc00),           // a low one alone
        QStringLiteral("end ") + QChar(0xdbff),        // a high one at the end
        QString(QChar(0xdc00)) + QChar(0xd800),        // a pair in the wrong order
    };
    // Signed zero, fractions with long shortest forms such as 0.1 + 0.2, a subnormal, and values
    // around 2^53 = 9007199254740992, the limit up to which whole numbers are written as integers.
    // Also values past 1e21 and the largest double.
    const double times[] = {0, -0.0, 1, 4.8, -3.25, 0.1 + 0.2, 1e-4, 1.5e-7, 5e-324, 100000, 1e15, 9007199254740992.0, -9007199254740992.0,
                            9007199254740994.0, 1e16, 1e21, 12345678901234567890.0, std::numeric_limits<double>::max(), -1e300};
    guidance::ContextFingerprinter fingerprinter;
    // Each text goes into the title, the company, a segment's text and a speaker at once.
    for (const QString& text : texts) {
        MeetingSession meeting = session();
        meeting.title = text;
        meeting.company = text;
        meeting.transcript[0].text = text;
        meeting.transcript[1].speaker = text;
        EXPECT_EQ(fingerprinter.fingerprint(meeting), guidance::contextFingerprint(meeting)) << text.toStdString();
    }
    for (const double time : times) {
        MeetingSession meeting = session();
        meeting.transcript[0].startTime = time;
        // The end time takes the opposite sign, so both signs are written in one pass.
        meeting.transcript[1].endTime = -time;
        EXPECT_EQ(fingerprinter.fingerprint(meeting), guidance::contextFingerprint(meeting)) << time;
    }
}

TEST(MeetingGuidanceContextTest, NumbersAreWrittenAsTheDocumentWriterDoes)
{
    // The running fingerprint writes passage times itself; over a large spread of doubles each must
    // come out as QJsonDocument writes it: whole numbers up to 2^53 as integers, others in the
    // shortest form, plain or with an exponent (and what is not finite as null).
    std::vector<double> numbers;
    // A fixed seed makes any failing number reproducible. Raw 64-bit patterns cover NaNs,
    // infinities and subnormals as well as ordinary values.
    std::mt19937_64 random(48);
    for (int index = 0; index < 200000; ++index)
        numbers.push_back(std::bit_cast<double>(random()));
    // Multiples of decimal steps, whose products often land just off a short decimal and so test
    // the shortest form.
    for (int index = -20000; index <= 20000; ++index) {
        for (const double step : {0.01, 0.1, 4.8, 0.001, 1e-7})
            numbers.push_back(index * step);
        numbers.push_back(index * 4.8 + 4.5);
        numbers.push_back(index * 4.8 + 1e6);
    }
    // m × 10^e from below the smallest subnormal to beyond the largest double, where strtod
    // returns zero, subnormals or infinity.
    for (int exponent = -330; exponent <= 310; ++exponent) {
        for (const int mantissa : {1, 2, 5, 9, 12, 15, 99, 123, 1001, 123456789})
            numbers.push_back(std::strtod((std::to_string(mantissa) + 'e' + std::to_string(exponent)).c_str(), nullptr));
    }
    // Around each power of two, where the spacing of doubles changes, and 2^53 itself.
    for (int exponent = -1074; exponent <= 1023; ++exponent) {
        // Each power of two with its neighbours on both sides, in both signs.
        const double power = std::ldexp(1.0, exponent);
        for (const double number : {power, std::nextafter(power, 0.0), std::nextafter(power, HUGE_VAL)}) {
            numbers.push_back(number);
            numbers.push_back(-number);
        }
    }
    // Random digit strings of every length up to 17 at every exponent.
    for (int index = 0; index < 100000; ++index) {
        // Up to 17 significant digits, enough to name any double.
        std::string text(1 + random() % 17, '0');
        for (char& digit : text)
            digit = char('0' + random() % 10);
        // Exponents run from −330 to 309.
        text += 'e' + std::to_string(int(random() % 640) - 330);
        numbers.push_back(std::strtod(text.c_str(), nullptr));
    }
    // Extremes, plus 9007199254740993.0, which as a double rounds to 2^53.
    numbers.insert(numbers.end(), {0.0, -0.0, std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                                   std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(), 9007199254740993.0,
                                   std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()});

    // Compared in arrays of a thousand, one number at a time.
    int mismatches = 0;
    // Each chunk is written by QJsonDocument as one compact array. Dropping the brackets and
    // splitting at commas gives each number's text, since a number's text never contains a comma.
    for (std::size_t first = 0; first < numbers.size(); first += 1000) {
        const std::size_t last = std::min(numbers.size(), first + 1000);
        QJsonArray array;
        for (std::size_t index = first; index < last; ++index)
            array.append(numbers[index]);
        const QList<QByteArray> expected = QJsonDocument(array).toJson(QJsonDocument::Compact).chopped(1).mid(1).split(',');
        ASSERT_EQ(expected.size(), qsizetype(last - first));
        for (std::size_t index = first; index < last; ++index) {
            QByteArray written;
            MeetingCompactJson::appendNumber(written, numbers[index]);
            // Every mismatch is counted, but only the first ten are reported, in hex so that the
            // exact double shows.
            if (written != expected[qsizetype(index - first)] && ++mismatches <= 10)
                ADD_FAILURE() << std::hexfloat << numbers[index] << ": " << written.constData() << " instead of "
                              << expected[qsizetype(index - first)].constData();
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << numbers.size();
}
