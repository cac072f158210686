#pragma once

class AppServices;
class QWidget;

// The Notes page over the application's notes and tags (with the tag management sheet), its
// clipboard and scheduler, and the chat request that rewrites a note.
QWidget* makeNotesPage(AppServices& services, QWidget* parent = nullptr);
