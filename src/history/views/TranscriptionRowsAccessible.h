#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// Screen readers see the history rows as a list: each row is a list item named by its text, with
// its Copy, Play (or Pause) and Save buttons as children that can be pressed.
QAccessibleInterface* transcriptionRowsAccessibleFactory(const QString& className, QObject* object);
