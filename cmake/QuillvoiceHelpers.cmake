# Shared helpers: every area of src/ is a static library declared with qv_add_library, so the
# dependencies between areas read from the build files; every test executable uses qv_add_test.

function(qv_project_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(QV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Precompiled headers: the standard library, Qt and GoogleTest headers that most files include are
# parsed once per build rather than once per file. One prepared header per kind of target serves
# them all (REUSE_FROM): qt_core for the Qt Core areas, qt_widgets for the Qt Widgets screens and
# tests for the test programs. Every file of a target sees the headers of its kind, so keep to
# headers of the Qt modules every target of that kind links, and to none that reads the QT_*_LIB
# macros (QtTest does). GCC rejects a prepared header built with other options, and -Winvalid-pch
# with -Werror turns that into an error rather than a silently slower build.
option(QV_PRECOMPILED_HEADERS "Share precompiled standard library, Qt and GoogleTest headers" ON)

set(QV_PCH_QT_CORE_HEADERS
  <algorithm> <chrono> <cmath> <functional> <memory> <optional> <utility> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument>
  <QJsonObject> <QList> <QObject> <QPointer> <QString> <QStringList> <QTimer> <QUrl> <QUuid>)
set(QV_PCH_QT_WIDGETS_HEADERS ${QV_PCH_QT_CORE_HEADERS}
  <QApplication> <QHBoxLayout> <QLabel> <QPainter> <QPushButton> <QVBoxLayout> <QWidget>)

# Extra compile options for the Qt Widgets areas (the screens) alone, and for the prepared header
# they share. The sanitized test tree compiles them without optimisation (scripts/test.sh): their
# tests spend their time in Qt's own drawing and layout, not in the screens' code.
set(QV_SCREEN_CODE_FLAGS "" CACHE STRING "Extra compile options for the Qt Widgets areas of src/")
separate_arguments(QV_SCREEN_CODE_OPTIONS UNIX_COMMAND "${QV_SCREEN_CODE_FLAGS}")

# qv_add_precompiled_headers(<kind> HEADERS ... LINK ...): the target qv_pch_<kind> that builds the
# prepared header with the options of the targets that reuse it.
function(qv_add_precompiled_headers kind)
  cmake_parse_arguments(ARG "" "" "HEADERS;LINK" ${ARGN})
  if(NOT QV_PRECOMPILED_HEADERS)
    return()
  endif()
  add_library(qv_pch_${kind} OBJECT ${PROJECT_SOURCE_DIR}/cmake/PrecompiledHeaders.cpp)
  set_target_properties(qv_pch_${kind} PROPERTIES AUTOMOC OFF)
  target_link_libraries(qv_pch_${kind} PRIVATE ${ARG_LINK})
  target_precompile_headers(qv_pch_${kind} PRIVATE ${ARG_HEADERS})
  qv_project_warnings(qv_pch_${kind})
endfunction()

# qv_use_precompiled_headers(<target> <kind>)
function(qv_use_precompiled_headers target kind)
  if(QV_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM qv_pch_${kind})
  endif()
endfunction()

qv_add_precompiled_headers(qt_core HEADERS ${QV_PCH_QT_CORE_HEADERS} LINK Qt6::Core)
qv_add_precompiled_headers(qt_widgets HEADERS ${QV_PCH_QT_WIDGETS_HEADERS} LINK Qt6::Widgets)
if(QV_PRECOMPILED_HEADERS)
  target_compile_options(qv_pch_qt_widgets PRIVATE ${QV_SCREEN_CODE_OPTIONS})
endif()

# qv_add_library(<name> SOURCES ... [DEPS public deps...] [PRIVATE_DEPS ...])
function(qv_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  qv_project_warnings(${name})
  if("Qt6::Widgets" IN_LIST ARG_DEPS OR "Qt6::Widgets" IN_LIST ARG_PRIVATE_DEPS)
    target_compile_options(${name} PRIVATE ${QV_SCREEN_CODE_OPTIONS})
    qv_use_precompiled_headers(${name} qt_widgets)
  else()
    qv_use_precompiled_headers(${name} qt_core)
  endif()
endfunction()

# qv_add_test(<name> SOURCES ... DEPS ... [DESKTOP [DISPLAY] [SOUND] [KEYRING]])
# DESKTOP tests need the private desktop session (X server, session bus, keyring, audio) that
# scripts/test-session.sh brings up; the others run on the offscreen platform, cut off from that
# session (tests/support/TestMain.cpp). Desktop tests run beside each other, so whatever they share
# is held under a lock, and ctest never runs two tests holding the same lock at once:
#   DISPLAY: the X server's shared state and what follows it: which window is in front and has the
#     focus, the keyboard and its grabs, the pointer, CLIPBOARD and PRIMARY, and the focus the
#     accessibility bus reports. Every test that maps a window (its own, another program's or the
#     real Quillvoice's), types, clicks, grabs a key, uses the clipboard or reads any of these
#     holds it. A desktop test without it fails when it shows a window.
#   SOUND: the sound server's null sink qv_null and its microphone qv_mic: playing, recording, their
#     volumes and the default devices.
#   KEYRING: the session's gnome-keyring: its items, its locked collections and the one unlock
#     prompt it shows at a time. Every test that reads or writes it through libsecret holds it.
# The discovered tests get the properties given to gtest_discover_tests through a script that
# splits every list (a second lock name would become a property of its own), so the lists are set
# by a file of our own that ctest reads after the discovered tests.
function(qv_add_test name)
  cmake_parse_arguments(ARG "DESKTOP;DISPLAY;SOUND;KEYRING" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE qv_test_support ${ARG_DEPS})
  qv_project_warnings(${name})
  qv_use_precompiled_headers(${name} tests)
  if((ARG_DISPLAY OR ARG_SOUND OR ARG_KEYRING) AND NOT ARG_DESKTOP)
    message(FATAL_ERROR "${name}: DISPLAY, SOUND and KEYRING are locks of the desktop session; add DESKTOP")
  endif()
  set(locks)
  if(ARG_DISPLAY)
    list(APPEND locks desktop_display)
  endif()
  if(ARG_SOUND)
    list(APPEND locks desktop_sound)
  endif()
  if(ARG_KEYRING)
    list(APPEND locks desktop_keyring)
  endif()
  if(ARG_DESKTOP)
    set(labels desktop)
    string(REPLACE ";" "," held "${locks}")
    set(env "QV_TEST_DESKTOP=1" "QV_TEST_LOCKS=${held}")
  else()
    set(labels unit)
    set(env "QT_QPA_PLATFORM=offscreen")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS
    PROPERTIES LABELS ${labels} TIMEOUT 300)
  set(properties "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  set(content "if(DEFINED ${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${env}\"")
  if(locks)
    # The tests of a lock run one after another; they start first, so that their chain is not
    # the tail of a run whose other tests are done.
    string(APPEND content " RESOURCE_LOCK \"${locks}\" COST 1000")
  endif()
  string(APPEND content ")\nendif()\n")
  file(WRITE "${properties}" "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${properties}")
endfunction()
