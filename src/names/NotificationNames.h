/*
 * Gives each notification name and user-info key a single spelling that posters and observers
 * share. Each is an inline constexpr character array, with one definition across translation
 * units, and is turned into a QString with QString::fromLatin1 where it is used. The strings are
 * matched as exact text, so renaming a constant is harmless, but changing a string changes what
 * the bus carries.
 */
#pragma once

// The names on the application's notification bus and the user-info keys they carry.
namespace NotificationNames {

inline constexpr char toggleRecordingRequest[] = "ToggleRecordingRequest";
inline constexpr char holdToRecordPressed[] = "HoldToRecordPressed";
inline constexpr char holdToRecordReleased[] = "HoldToRecordReleased";
inline constexpr char localRecordingStopped[] = "LocalRecordingStopped";
inline constexpr char localProcessingStarted[] = "LocalProcessingStarted";
inline constexpr char localProcessingCompleted[] = "LocalProcessingCompleted";
inline constexpr char transcriptionReceived[] = "TranscriptionReceived";
inline constexpr char modeOverrideDidChange[] = "ModeOverrideDidChange";
inline constexpr char modeMenuVisibilityChanged[] = "ModeMenuVisibilityChanged";
inline constexpr char createNoteWithText[] = "CreateNoteWithText";
inline constexpr char taskTitleGenerated[] = "TaskTitleGenerated";
inline constexpr char navigateToTab[] = "NavigateToTab";
inline constexpr char showSettings[] = "ShowSettings";
inline constexpr char userDidLogin[] = "UserDidLogin";
inline constexpr char userDidLogout[] = "UserDidLogout";
inline constexpr char dictionaryChanged[] = "DictionaryChanged";
inline constexpr char snippetsChanged[] = "SnippetsChanged";
inline constexpr char activeTaskListChanged[] = "ActiveTaskListChanged";
inline constexpr char refreshHelpView[] = "RefreshHelpView";
inline constexpr char notesChanged[] = "NotesChanged";
inline constexpr char noteUsed[] = "NoteUsed";
inline constexpr char toolsChanged[] = "ToolsChanged";
inline constexpr char notesListSelectionChanged[] = "NotesListSelectionChanged";
inline constexpr char taskListSelectionChanged[] = "TaskListSelectionChanged";
inline constexpr char showTaskDeleteSheet[] = "ShowTaskDeleteSheet";
inline constexpr char dailyActivityUpdated[] = "DailyActivityUpdated";
inline constexpr char transcriptionHistoryUpdated[] = "TranscriptionHistoryUpdated";
inline constexpr char userProfileUpdated[] = "UserProfileUpdated";
inline constexpr char tasksStatsUpdated[] = "TasksStatsUpdated";
// The string spells "AI" in capitals while the constant spells it "ai"; use the constant rather
// than retyping the text.
inline constexpr char aiCreditsUsedUpdated[] = "AICreditsUsedUpdated";
inline constexpr char promptUsed[] = "PromptUsed";
// These strings start lower-case, unlike the names above. Observers match the string, not the
// constant's style, so keep each string exactly as written.
inline constexpr char modelDownloadStarted[] = "modelDownloadStarted";
inline constexpr char modelDownloadProgress[] = "modelDownloadProgress";
inline constexpr char modelDownloadCompleted[] = "modelDownloadCompleted";
inline constexpr char modelDownloadFailed[] = "modelDownloadFailed";
inline constexpr char providerConfigurationChanged[] = "providerConfigurationChanged";

} // namespace NotificationNames

namespace NotificationUserInfoKeys {

// Keys into a notification's user info. Each key's text equals its constant's name, and like the
// names, they are matched as exact text.
inline constexpr char userCancelled[] = "userCancelled";
inline constexpr char talvoEdit[] = "talvoEdit";
inline constexpr char text[] = "text";
inline constexpr char duration[] = "duration";
inline constexpr char isLocalTranscription[] = "isLocalTranscription";
inline constexpr char noteText[] = "noteText";
inline constexpr char noteId[] = "noteId";
inline constexpr char taskId[] = "taskId";
inline constexpr char generatedTitle[] = "generatedTitle";
inline constexpr char wasGenerated[] = "wasGenerated";
inline constexpr char modelId[] = "modelId";
inline constexpr char progress[] = "progress";
inline constexpr char bytesWritten[] = "bytesWritten";
inline constexpr char totalBytes[] = "totalBytes";
inline constexpr char error[] = "error";
inline constexpr char providerId[] = "providerId";
inline constexpr char action[] = "action";

} // namespace NotificationUserInfoKeys
