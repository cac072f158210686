#!/usr/bin/env python3
"""Runs scripts/check-layers.py over small source trees, each with one fault or none."""

import importlib.util
import os
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers.py")
_spec = importlib.util.spec_from_file_location("check_layers", SCRIPT)
check_layers = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check_layers)

# A tree whose every edge points down: storage on platform, notes on storage, the notes screens on
# notes and the UI kit, app on everything.
CLEAN = {
    "CMakeLists.txt": "add_subdirectory(platform)\nadd_subdirectory(storage)\nadd_subdirectory(notes)\n"
                      "add_subdirectory(notes/views)\nadd_subdirectory(ui)\nadd_subdirectory(app)\n",
    "platform/CMakeLists.txt": "qv_add_library(qv_platform SOURCES Clock.h DEPS Qt6::Core Qt6::Gui)\n",
    "platform/Clock.h": "#pragma once\n",
    "recognition/engine/Engine.cpp": '#include "Engine.h"\n#include "platform/Clock.h"\n',
    "recognition/engine/Engine.h": "#pragma once\n",
    "storage/CMakeLists.txt": "qv_add_library(qv_storage\n  SOURCES Tag.h # links qv_ui in a comment only\n  DEPS qv_platform Qt6::Core\n)\n",
    "storage/Tag.h": '#include "platform/Clock.h"\n#include <QString>\n',
    "notes/CMakeLists.txt": "qv_add_library(qv_notes SOURCES NotesManager.h DEPS qv_storage PRIVATE_DEPS QCoro6::Core)\n",
    "notes/NotesManager.h": '#include "storage/Tag.h"\n// takes its store in the constructor, not from Store::shared()\n',
    "notes/views/CMakeLists.txt": "qv_add_library(qv_notes_views SOURCES NotesPage.h DEPS qv_notes qv_ui Qt6::Widgets)\n",
    "notes/views/NotesPage.h": '#include "notes/NotesManager.h"\n#include "ui/Palette.h"\n',
    "ui/CMakeLists.txt": "qv_add_library(qv_ui SOURCES Palette.h DEPS qv_storage Qt6::Gui)\n",
    "ui/Palette.h": '#include "storage/Tag.h"\n',
    "app/CMakeLists.txt": "add_executable(quillvoice main.cpp)\ntarget_link_libraries(quillvoice PRIVATE qv_notes_views Qt6::Widgets)\n",
    "app/main.cpp": '#include "notes/views/NotesPage.h"\n// Store::shared() in a comment is no call\nint main() { Store::shared(); }\n',
}


def check(changes):
    files = dict(CLEAN)
    files.update(changes)
    with tempfile.TemporaryDirectory() as src:
        for name, text in files.items():
            if text is None:
                continue
            path = os.path.join(src, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as stream:
                stream.write(text)
        faults = check_layers.check(src)
    return (1 if faults else 0), "\n".join(faults)


class CheckLayersTest(unittest.TestCase):
    def test_a_tree_whose_edges_point_down_passes(self):
        self.assertEqual(check({}), (0, ""))

    def test_each_upward_edge_fails_with_its_place(self):
        cases = [
            ("an include of a higher layer",
             {"storage/Tag.h": '#include "ui/Palette.h"\n'}, "src/storage/Tag.h:1: storage includes \"ui/Palette.h\""),
            ("an include of an area's screens from the area",
             {"notes/NotesManager.h": '#include "storage/Tag.h"\n#include "notes/views/NotesPage.h"\n'},
             "src/notes/NotesManager.h:2: services includes"),
            ("a relative include upward",
             {"storage/Tag.h": '#include "../ui/Palette.h"\n'}, "storage includes \"../ui/Palette.h\" of the views layer"),
            ("a link to a higher layer",
             {"storage/CMakeLists.txt": "qv_add_library(qv_storage SOURCES Tag.h DEPS qv_platform PRIVATE_DEPS qv_ui)\n"},
             "src/storage/CMakeLists.txt: qv_storage (storage) links qv_ui of the views layer"),
            ("a link by target_link_libraries",
             {"notes/CMakeLists.txt": "qv_add_library(qv_notes SOURCES NotesManager.h DEPS qv_storage)\n"
                                      "target_link_libraries(qv_notes PRIVATE qv_notes_views)\n"},
             "qv_notes (services) links qv_notes_views"),
            ("Qt Widgets below the views",
             {"notes/CMakeLists.txt": "qv_add_library(qv_notes SOURCES NotesManager.h DEPS qv_storage Qt6::Widgets)\n"},
             "qv_notes (services) links Qt Widgets"),
            ("Qt Gui in a service",
             {"notes/CMakeLists.txt": "qv_add_library(qv_notes SOURCES NotesManager.h DEPS qv_storage Qt6::Gui)\n"},
             "qv_notes (services) links Qt Gui"),
            ("a library that src/ does not declare",
             {"notes/CMakeLists.txt": "qv_add_library(qv_notes SOURCES NotesManager.h DEPS qv_logging)\n"},
             "qv_notes links qv_logging, which src/ does not declare"),
            ("a cycle inside one layer",
             {"platform/CMakeLists.txt": "qv_add_library(qv_platform SOURCES Clock.h DEPS qv_speech)\n"
                                         "qv_add_library(qv_speech SOURCES speech/Engine.h DEPS qv_platform)\n"},
             "cycle: qv_platform -> qv_speech -> qv_platform"),
            ("a shared instance reached for below app",
             {"notes/NotesManager.h": '#include "storage/Tag.h"\nvoid f() { Store::shared().save(); }\n'},
             "src/notes/NotesManager.h:2: reaches for Store::shared()"),
            ("an area without a layer",
             {"gadgets/Gadget.h": "#pragma once\n"}, "src/gadgets: no layer"),
            ("SQL naming another store's table",
             {"notes/NotesManager.h": '#include "storage/Tag.h"\nconst char* k = "SELECT COUNT(*)\\n" "FROM tasks;";\n'},
             "src/notes/NotesManager.h:2: SQL names the table tasks, which tasks/TasksManager owns"),
            ("a table written by another store",
             {"app/main.cpp": 'int main() { run("INSERT INTO notes (id) VALUES (?)"); }\n'},
             "src/app/main.cpp:1: SQL names the table notes, which notes/NotesManager owns"),
            ("areas added out of order",
             {"CMakeLists.txt": "add_subdirectory(storage)\nadd_subdirectory(platform)\n"},
             "src/CMakeLists.txt: platform (platform) is added after storage (storage)"),
        ]
        for title, changes, expected in cases:
            with self.subTest(title):
                status, output = check(changes)
                self.assertEqual(status, 1, output)
                self.assertIn(expected, output)

    def test_sql_in_the_owner_and_the_schema_passes(self):
        status, output = check({
            "notes/NotesManager.cpp": 'const char* k = "UPDATE notes SET uses = uses + 1";\n// FROM tasks in a comment\n',
            "storage/DatabaseSchema.cpp": 'const char* k = "CREATE TABLE IF NOT EXISTS tasks (id TEXT)";\n',
            "storage/Tag.h": 'const char* k = "Notes from tasks";\n',
        })
        self.assertEqual((status, output), (0, ""))

    def test_areas_still_to_come_have_their_layer(self):
        status, output = check({
            "recognition/engine/Model.h": '#include "recognition/Recognizer.h"\n#include "platform/Clock.h"\n',
            "recognition/Recognizer.h": "#pragma once\n",
            "meeting/library/MeetingLibrary.h": '#include "recognition/Recognizer.h"\n',
            "meeting/workspace/views/Workspace.h": '#include "meeting/library/MeetingLibrary.h"\n#include "history/HistoryModel.h"\n',
            "history/HistoryModel.h": '#include "meeting/library/MeetingLibrary.h"\n',
        })
        self.assertEqual((status, output), (0, ""))
        status, output = check({
            "recognition/Recognizer.h": '#include "history/HistoryModel.h"\n',
            "history/HistoryModel.h": "#pragma once\n",
        })
        self.assertIn("services includes \"history/HistoryModel.h\" of the view-models layer", output)


if __name__ == "__main__":
    unittest.main()
