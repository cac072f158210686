/*
 * Defines the notes logging category that the header declares.
 */
#include "notes/NotesLog.h"

Q_LOGGING_CATEGORY(lcNotes, "qv.notes")
