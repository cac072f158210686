// Saves one meeting of the library over and over, alternating two versions, and prints "saved <n>" after each
// save; every other save is handed to the library's writer thread without waiting for it. The crash test kills it with SIGKILL at arbitrary points and then opens the library.
//   meeting_save_child <library root> <meeting id>
#include "MeetingFixtures.h"

#include "meeting/model/MeetingLibrary.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString root = QString::fromLocal8Bit(argv[1]);
    MeetingLibrary library(root);
    const QUuid id = QUuid::fromString(QString::fromLatin1(argv[2]));
    const auto found = std::find_if(library.meetings().cbegin(), library.meetings().cend(),
                                    [&](const MeetingSession& listed) { return listed.id == id; });
    if (found == library.meetings().cend())
        return 3;
    MeetingSession session = *found;
    for (long round = 0;; ++round) {
        session.title = round % 2 ? meetingfixtures::crashTitleB() : meetingfixtures::crashTitleA();
        if (round % 2)
            library.saveInBackground(session);
        else
            library.save(session);
        std::printf("saved %ld\n", round);
        std::fflush(stdout);
    }
}
