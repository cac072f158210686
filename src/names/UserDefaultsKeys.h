/*
 * Names the keys under which the application keeps settings, flags and remembered state in its
 * user defaults. Each is an inline constexpr character array with one definition across
 * translation units, and callers convert it with QString::fromLatin1. A key's text is the only
 * link to its stored value: changing a string leaves behind what earlier runs saved, while
 * renaming the constant does not. The spellings mix snake_case, dotted paths and capitalised
 * words, and each must be kept exactly as written. The last group holds pieces that callers join
 * rather than whole keys.
 */
#pragma once

// Every user-defaults key the application reads or writes, spelled as stored.
namespace UserDefaultsKeys {

inline constexpr char quillvoiceIcloudSyncEnabled[] = "quillvoice_icloud_sync_enabled";
inline constexpr char recordingSettingsVersion[] = "recording.settingsVersion";
inline constexpr char recordingSoundEnabled[] = "recording.soundEnabled";
inline constexpr char recordingStartSound[] = "recording.startSound";
inline constexpr char recordingStopSound[] = "recording.stopSound";
inline constexpr char recordingSoundVolume[] = "recording.soundVolume";
inline constexpr char selectedWhisperModel[] = "selectedWhisperModel";
// The capital first letter is part of the key's text and must stay.
inline constexpr char localTranscriptionEnabled[] = "LocalTranscriptionEnabled";
inline constexpr char localTranscriptionSetupCompleted[] = "LocalTranscriptionSetupCompleted";
// The dots are plain characters of the key; they only group related settings by their first
// segment.
inline constexpr char localTranscriptionLanguage[] = "localTranscription.language";
inline constexpr char localTranscriptionPrimaryLanguageCache[] = "localTranscription.primaryLanguageCache";
inline constexpr char localTranscriptionSecondaryLanguage[] = "localTranscription.secondaryLanguage";
inline constexpr char quillvoicePreferredLlmProvider[] = "quillvoice_preferred_llm_provider";
// One key of the providerModelPrefix family, spelled out whole. That prefix followed by the
// provider's raw value gives this same text, so both spellings reach one stored value.
inline constexpr char quillvoiceProviderModelOpenai[] = "quillvoice_provider_model_openai";
inline constexpr char toolAiEditEnabled[] = "tool_ai_edit_enabled";
inline constexpr char toolPerplexityEnabled[] = "tool_perplexity_enabled";
inline constexpr char stylesModuleEnabled[] = "stylesModuleEnabled";
inline constexpr char userModes[] = "userModes";
inline constexpr char modesDatabaseMigrationCompleted[] = "ModesDatabaseMigrationCompleted";
inline constexpr char localVocabularyReplacements[] = "localVocabularyReplacements";
inline constexpr char localDictionaryWords[] = "localDictionaryWords";
inline constexpr char localNotes[] = "localNotes";
inline constexpr char hideDockIcon[] = "hideDockIcon";
inline constexpr char cleanUpDictation[] = "cleanUpDictation";
inline constexpr char alsoKeepOnClipboard[] = "alsoKeepOnClipboard";
inline constexpr char mainWindowFrame[] = "MainWindowFrame";
inline constexpr char mainWindowPosition[] = "MainWindowPosition";
// The version segment is part of the key text, and the three telemetry keys share this dotted
// stem.
inline constexpr char quillvoiceTelemetryInstallationUUIDV1[] = "quillvoice.telemetry.installationUUID.v1";
inline constexpr char quillvoiceTelemetryPendingRecordIDsV1[] = "quillvoice.telemetry.pendingRecordIDs.v1";
inline constexpr char quillvoiceTelemetryPendingBatchUUIDV1[] = "quillvoice.telemetry.pendingBatchUUID.v1";
inline constexpr char quillvoiceLicenceAcceptedVersion[] = "quillvoice.licence.acceptedVersion";
inline constexpr char quillvoiceLicenceAcceptedFingerprint[] = "quillvoice.licence.acceptedFingerprint";
inline constexpr char quillvoiceLicenceAcceptedAt[] = "quillvoice.licence.acceptedAt";
inline constexpr char selectedTheme[] = "selectedTheme";
inline constexpr char quillVoiceTransparentWindow[] = "quillVoiceTransparentWindow";
inline constexpr char autoStartEnabled[] = "autoStartEnabled";
inline constexpr char minimumRecordingDuration[] = "minimumRecordingDuration";
inline constexpr char autoReturnEnabled[] = "autoReturnEnabled";
inline constexpr char apiKey[] = "apiKey";
inline constexpr char displayKeyboardShortcuts[] = "displayKeyboardShortcuts";
inline constexpr char copyToClipboardEnabled[] = "copyToClipboardEnabled";
inline constexpr char verbatimModeEnabled[] = "verbatimModeEnabled";
inline constexpr char microphonePermissionChecked[] = "microphonePermissionChecked";
inline constexpr char accessibilityPermissionChecked[] = "accessibilityPermissionChecked";
inline constexpr char streamingModeEnabled[] = "streamingModeEnabled";
inline constexpr char developmentModeEnabled[] = "developmentModeEnabled";
inline constexpr char pendingSettingsTab[] = "pendingSettingsTab";
inline constexpr char autoDeleteOldRecordings[] = "autoDeleteOldRecordings";
inline constexpr char recordingRetentionDays[] = "recordingRetentionDays";
inline constexpr char detachablePanelPosition[] = "DetachablePanelPosition";
inline constexpr char detachablePanelSize[] = "DetachablePanelSize";
inline constexpr char isPanelDetached[] = "IsPanelDetached";
inline constexpr char pendingProviderSelection[] = "pendingProviderSelection";
inline constexpr char hasCompletedOnboarding[] = "HasCompletedOnboarding";
inline constexpr char userForcedOnboardingCompletion[] = "UserForcedOnboardingCompletion";
inline constexpr char hasDemoDataBeenCreated[] = "hasDemoDataBeenCreated";
inline constexpr char hasSeenOnboardingTutorial[] = "hasSeenOnboardingTutorial";
// Holds the active notes list's id as upper-case text; NotesManager reads and writes it.
inline constexpr char activeNotesList[] = "activeNotesList";
inline constexpr char notesViewMode[] = "notesViewMode";
inline constexpr char activeTaskListId[] = "activeTaskListId";
inline constexpr char pendingTaskId[] = "pendingTaskId";
inline constexpr char pendingTaskIsGeneratingTitle[] = "pendingTaskIsGeneratingTitle";
inline constexpr char pendingTaskContent[] = "pendingTaskContent";
inline constexpr char deletedDefaultTags[] = "deletedDefaultTags";
inline constexpr char tagLinksMigrated[] = "tagLinksMigrated";
inline constexpr char userTypingSpeedWPM[] = "userTypingSpeedWPM";
inline constexpr char authToken[] = "authToken";
// An account token kept here by earlier versions; the account service moves it into the vault.
inline constexpr char token[] = "token";
inline constexpr char quillVoiceMeetingAgentEnabled[] = "quillVoiceMeetingAgentEnabled";
inline constexpr char quillVoiceMeetingAutoScroll[] = "quillVoiceMeetingAutoScroll";
inline constexpr char quillVoiceMeetingPromptSize[] = "quillVoiceMeetingPromptSize";
inline constexpr char quillVoiceMeetingFlowWidth[] = "quillVoiceMeetingFlowWidth";
inline constexpr char quillVoiceMeetingChatWidth[] = "quillVoiceMeetingChatWidth";

// Keys made of a prefix and a provider raw value or the application slug.
inline constexpr char providerVerifiedPrefix[] = "quillvoice_provider_verified_";
// Joined by appending: this prefix followed by a provider's raw value gives that provider's model
// key, so each provider gets its own key.
inline constexpr char providerModelPrefix[] = "quillvoice_provider_model_";
// Ends in a dot, so appending applicationSlug yields one complete key.
inline constexpr char telemetryInstallationReportedPrefix[] = "quillvoice.telemetry.installationReported.v1.";
// Not a key by itself: it is the suffix appended to the telemetry prefix above.
inline constexpr char applicationSlug[] = "quillvoice";

} // namespace UserDefaultsKeys
