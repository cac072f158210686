/*
 * Bundles a capture environment, a meeting library in its temporary folder's "meetings" subfolder
 * and a controller that stays null until open runs. plannedMeeting builds a draft session to pass
 * to open. edit copies the controller's session, lets a callback change the copy and hands it back
 * through setSession, so it needs open to have run first.
 */
#pragma once

// An open meeting for the meeting screens' tests: a controller over a real library folder, with
// no chat model and no automatic assistance.

#include "CaptureTestSupport.h"

#include "meeting/audio/MeetingAudioService.h"
#include "meeting/controller/MeetingSessionController.h"
#include "meeting/model/MeetingLibrary.h"

#include <functional>
#include <memory>

struct MeetingViewFixture {
    testsupport::CaptureEnvironment capture;
    // Initialised after capture because it is declared after it, so the temporary folder exists
    // when its path is read here.
    MeetingLibrary library{capture.folder.filePath(QStringLiteral("meetings"))};
    std::unique_ptr<MeetingSessionController> controller;

    static MeetingSession plannedMeeting(const QStringList& titles = {QStringLiteral("Invoices"), QStringLiteral("Budget"),
                                                                      QStringLiteral("Close")})
    {
        MeetingSession meeting = MeetingSession::newDraft();
        meeting.title = QStringLiteral("Finance review");
        for (const QString& title : titles) {
            MeetingTopic topic;
            topic.title = title;
            meeting.topics.append(topic);
        }
        // An empty title list leaves currentTopicID unset instead of indexing an empty list.
        if (!meeting.topics.isEmpty())
            meeting.currentTopicID = meeting.topics[0].id;
        return meeting;
    }

    void open(MeetingSession session, MeetingSessionController::Settings settings = {})
    {
        // Set after the caller's settings are taken, so assistance stays off whatever the caller
        // passed in.
        settings.automaticAssistanceEnabled = false;
        controller = std::make_unique<MeetingSessionController>(std::move(session), library,
                                                                std::make_unique<MeetingAudioService>(capture.settings, capture.environment()),
                                                                capture.scheduler, std::move(settings));
    }

    void edit(const std::function<void(MeetingSession&)>& change)
    {
        MeetingSession changed = controller->session();
        change(changed);
        controller->setSession(changed);
    }
};
