#!/usr/bin/env python3
"""Checks that the dependencies between the areas of src/ point one way.

The layers, lowest first:  platform <- storage <- services <- view-models <- views <- app.
A file or library of one layer may use its own layer and the layers below it, never one above.
The check reads the real `#include "area/..."` lines of every source file under src/ and the
libraries each CMake library of src/ links (qv_add_library DEPS / PRIVATE_DEPS and
target_link_libraries), and also fails when
  - a library below the views links Qt Widgets, or one outside platform, the views and app links
    Qt Gui (services and view-models use Qt Core only),
  - the libraries of one layer depend on each other in a cycle,
  - src/CMakeLists.txt adds the areas out of layer order,
  - a folder of src/ has no layer, or the table lists one folder in two layers,
  - SQL naming a table appears outside the table's owner (TABLE_OWNERS),
  - code outside src/app/ calls a shared instance (X::shared(), UserDefaults::standard(),
    NotificationCenter::defaultCenter()) instead of taking it in its constructor.

Usage: check-layers.py [--src DIR]     (default: the src/ folder next to this script's folder)
Exit status 0 when every dependency points down, 1 with one line per fault otherwise.
"""

import argparse
import os
import re
import sys

# The one table of layers. Each area (a folder of src/, or a sub-folder of one) belongs to exactly
# one layer; the longest listed folder that contains a file decides. Every folder named "views"
# holds Qt Widgets screens and is in the views layer wherever it sits (notes/views,
# meeting/workspace/views). A new area is added here with its layer.
LAYERS = [
    ("platform", ["platform"]),
    ("storage", ["names", "storage", "settings"]),
    ("services", ["navigation", "capture", "recognition", "recognition/engine", "processing", "modes", "notes",
                  "tasks", "library", "activity", "meeting", "meeting/model", "meeting/intelligence",
                  "meeting/controller", "appcore", "help/account"]),
    ("view-models", ["history", "onboarding", "help", "settings/providers", "settings/pages", "tray",
                     "tasks/board", "activity/statistics"]),
    ("views", ["ui", "*/views"]),
    ("app", ["app"]),
]

# The one owner of each table of the database: only the owner's files hold SQL naming the table;
# every other class calls the owner's functions. storage/DatabaseSchema.cpp holds the schema of
# every table (its numbered steps) and is the one exception.
TABLE_OWNERS = {
    "local_transcriptions": "storage/LocalTranscriptionDatabase",
    "local_whisper_models": "storage/LocalTranscriptionDatabase",
    "local_settings": "storage/LocalTranscriptionDatabase",
    "selected_mode_override": "storage/LocalTranscriptionDatabase",
    "model_language_settings": "storage/LocalTranscriptionDatabase",
    "files": "storage/DatabaseManager",
    "tool_settings": "processing/ToolSettingsManager",
    "note_lists": "notes/NotesManager",
    "notes": "notes/NotesManager",
    "task_lists": "tasks/TasksManager",
    "tasks": "tasks/TasksManager",
    "tags": "library/TagsManager",
    "note_tags": "library/TagsManager",
    "task_tags": "library/TagsManager",
    "activity_stats": "activity/ActivityManager",
    "daily_activity": "activity/ActivityManager",
    "modes": "modes/ModeDatabase",
}
SCHEMA_FILE = "storage/DatabaseSchema"
STRING_LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
SQL_TABLE = re.compile(r"\b(?:FROM|INTO|UPDATE|JOIN|TABLE(?:\s+IF\s+(?:NOT\s+)?EXISTS)?|ON|table_info\()\s*(\w+)")

# Qt modules and the layers allowed to link them.
QT_GUI_LAYERS = {"platform", "views", "app"}
QT_WIDGETS_LAYERS = {"views", "app"}

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SHARED_CALL = re.compile(r"\b[A-Z]\w*::(?:shared|standard|defaultCenter)\s*\(\s*\)")
LINE_COMMENT = re.compile(r"//.*$", re.MULTILINE)
CMAKE_CALL = re.compile(r"\b(qv_add_library|add_library|add_executable|target_link_libraries)\s*\(", re.IGNORECASE)
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "DEPS", "PRIVATE_DEPS", "SOURCES", "STATIC", "SHARED", "OBJECT"}


def layer_rank():
    return {name: index for index, (name, _) in enumerate(LAYERS)}


def layer_of(folder):
    """The layer of a folder relative to src/ ("storage", "meeting/library/views"), or None."""
    parts = folder.split("/")
    if "views" in parts:
        return "views"
    best = None
    best_length = -1
    for name, areas in LAYERS:
        for area in areas:
            if area.startswith("*/"):
                continue
            area_parts = area.split("/")
            if parts[: len(area_parts)] == area_parts and len(area_parts) > best_length:
                best, best_length = name, len(area_parts)
    return best


def strip_cmake_comments(text):
    return "\n".join(re.sub(r"#.*$", "", line) for line in text.splitlines())


def cmake_calls(text):
    """(command, [arguments]) for the library-related calls of one CMakeLists.txt."""
    text = strip_cmake_comments(text)
    for match in CMAKE_CALL.finditer(text):
        depth = 1
        position = match.end()
        while position < len(text) and depth:
            if text[position] == "(":
                depth += 1
            elif text[position] == ")":
                depth -= 1
            position += 1
        arguments = text[match.end(): position - 1].split()
        yield match.group(1).lower(), arguments


class Library:
    def __init__(self, name, folder, layer, cmake_file):
        self.name = name
        self.folder = folder
        self.layer = layer
        self.cmake_file = cmake_file
        self.links = []  # (linked name, keyword section it was listed under)


def read_libraries(src):
    libraries = {}
    links = []
    for directory, _, files in os.walk(src):
        if "CMakeLists.txt" not in files:
            continue
        path = os.path.join(directory, "CMakeLists.txt")
        folder = os.path.relpath(directory, src).replace(os.sep, "/")
        with open(path, encoding="utf-8") as stream:
            text = stream.read()
        shown = "src/" + (folder + "/" if folder != "." else "") + "CMakeLists.txt"
        for command, arguments in cmake_calls(text):
            if not arguments:
                continue
            name = arguments[0]
            if command in ("qv_add_library", "add_library", "add_executable"):
                libraries[name] = Library(name, folder, layer_of(folder) if folder != "." else None, shown)
            if command == "qv_add_library":
                section = None
                for argument in arguments[1:]:
                    if argument in LINK_KEYWORDS:
                        section = argument
                    elif section in ("DEPS", "PRIVATE_DEPS"):
                        links.append((name, argument))
            elif command == "target_link_libraries":
                links.extend((name, argument) for argument in arguments[1:] if argument not in LINK_KEYWORDS)
    for name, linked in links:
        if name in libraries:
            libraries[name].links.append(linked)
    return libraries


def source_files(src):
    for directory, _, files in os.walk(src):
        for file in sorted(files):
            if file.endswith(SOURCE_SUFFIXES):
                yield os.path.join(directory, file)


def check_includes(src, faults):
    rank = layer_rank()
    for path in source_files(src):
        relative = os.path.relpath(path, src).replace(os.sep, "/")
        folder = os.path.dirname(relative)
        own_layer = layer_of(folder)
        if own_layer is None:
            continue  # reported once per folder by check_folders
        with open(path, encoding="utf-8", errors="replace") as stream:
            text = stream.read()
        for match in INCLUDE_LINE.finditer(text):
            included = match.group(1)
            line = text.count("\n", 0, match.start()) + 1
            # A name found beside the including file is read from there, anything else from src/.
            beside = os.path.normpath(os.path.join(os.path.dirname(path), included))
            if os.path.exists(beside):
                target = os.path.relpath(beside, src).replace(os.sep, "/")
            else:
                target = os.path.normpath(included).replace(os.sep, "/")
            target_folder = os.path.dirname(target)
            if target_folder == "" or target.startswith(".."):
                continue
            target_layer = layer_of(target_folder)
            if target_layer is None:
                continue
            if rank[target_layer] > rank[own_layer]:
                faults.append(f"src/{relative}:{line}: {own_layer} includes \"{included}\" of the {target_layer} layer above it")


def check_shared_calls(src, faults):
    for path in source_files(src):
        relative = os.path.relpath(path, src).replace(os.sep, "/")
        if relative.startswith("app/"):
            continue
        with open(path, encoding="utf-8", errors="replace") as stream:
            text = LINE_COMMENT.sub("", stream.read())
        for match in SHARED_CALL.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            faults.append(f"src/{relative}:{line}: reaches for {match.group(0)}; only src/app/ defines and calls the shared "
                          "instances, everything else takes them in its constructor")


def check_links(libraries, faults):
    rank = layer_rank()
    for library in libraries.values():
        if library.layer is None:
            continue
        for linked in library.links:
            if linked in libraries:
                other = libraries[linked]
                if other.layer is not None and rank[other.layer] > rank[library.layer]:
                    faults.append(f"{library.cmake_file}: {library.name} ({library.layer}) links {linked} of the {other.layer} layer above it")
            elif linked.startswith("qv_"):
                faults.append(f"{library.cmake_file}: {library.name} links {linked}, which src/ does not declare")
            elif linked == "Qt6::Widgets" and library.layer not in QT_WIDGETS_LAYERS:
                faults.append(f"{library.cmake_file}: {library.name} ({library.layer}) links Qt Widgets; only the views and app may")
            elif linked == "Qt6::Gui" and library.layer not in QT_GUI_LAYERS:
                faults.append(f"{library.cmake_file}: {library.name} ({library.layer}) links Qt Gui; services and the layers around them use Qt Core only")


def check_cycles(libraries, faults):
    state = {}

    def visit(name, path):
        state[name] = "open"
        for linked in libraries[name].links:
            if linked not in libraries:
                continue
            if state.get(linked) == "open":
                cycle = path[path.index(linked):] + [linked]
                faults.append("libraries depend on each other in a cycle: " + " -> ".join(cycle))
            elif linked not in state:
                visit(linked, path + [linked])
        state[name] = "done"

    for name in sorted(libraries):
        if name not in state:
            visit(name, [name])


def check_table_owners(src, faults):
    """SQL naming a table in a string literal outside the table's owner (class files by stem)."""
    for path in source_files(src):
        relative = os.path.relpath(path, src).replace(os.sep, "/")
        stem = os.path.splitext(relative)[0]
        if stem == SCHEMA_FILE:
            continue
        with open(path, encoding="utf-8", errors="replace") as stream:
            text = LINE_COMMENT.sub("", stream.read())
        reported = set()
        for literal in STRING_LITERAL.finditer(text):
            for match in SQL_TABLE.finditer(literal.group(1)):
                table = match.group(1)
                owner = TABLE_OWNERS.get(table)
                if owner is None or stem == owner or table in reported:
                    continue
                reported.add(table)
                line = text.count("\n", 0, literal.start()) + 1
                faults.append(f"src/{relative}:{line}: SQL names the table {table}, which {owner} owns; call its functions instead")


def check_table(faults):
    seen = {}
    for name, areas in LAYERS:
        for area in areas:
            if area in seen:
                faults.append(f"scripts/check-layers.py: {area} is listed in both {seen[area]} and {name}; a folder has one layer")
            seen.setdefault(area, name)


def check_folders(src, faults):
    for directory, subdirectories, files in os.walk(src):
        subdirectories.sort()
        folder = os.path.relpath(directory, src).replace(os.sep, "/")
        if folder == ".":
            continue
        if any(file.endswith(SOURCE_SUFFIXES) for file in files) and layer_of(folder) is None:
            faults.append(f"src/{folder}: no layer; add the area to LAYERS in scripts/check-layers.py")


def check_subdirectory_order(src, faults):
    path = os.path.join(src, "CMakeLists.txt")
    if not os.path.exists(path):
        return
    rank = layer_rank()
    with open(path, encoding="utf-8") as stream:
        text = strip_cmake_comments(stream.read())
    highest = ("", -1)
    for folder in re.findall(r"add_subdirectory\s*\(\s*([^\s)]+)", text):
        layer = layer_of(folder)
        if layer is None:
            continue
        if rank[layer] < highest[1]:
            faults.append(f"src/CMakeLists.txt: {folder} ({layer}) is added after {highest[0]}; add the areas lowest layer first")
        else:
            highest = (f"{folder} ({layer})", rank[layer])


def check(src):
    faults = []
    libraries = read_libraries(src)
    check_table(faults)
    check_table_owners(src, faults)
    check_folders(src, faults)
    check_includes(src, faults)
    check_shared_calls(src, faults)
    check_links(libraries, faults)
    check_cycles(libraries, faults)
    check_subdirectory_order(src, faults)
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--src", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src"))
    arguments = parser.parse_args()
    faults = check(os.path.normpath(arguments.src))
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print("layering check: dependencies must point down: " + " <- ".join(name for name, _ in LAYERS), file=sys.stderr)
        return 1
    print("layering check: every include and link points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
