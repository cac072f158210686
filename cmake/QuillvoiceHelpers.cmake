# Shared helpers: every area of src/ is a static library declared with qv_add_library, so the
# dependencies between areas read from the build files; every test executable uses qv_add_test.

function(qv_project_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(QV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# qv_add_library(<name> SOURCES ... [DEPS public deps...] [PRIVATE_DEPS ...])
function(qv_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  qv_project_warnings(${name})
endfunction()

# qv_add_test(<name> SOURCES ... DEPS ... [DESKTOP [KEYBOARD] [SOUND]])
# DESKTOP tests need the private desktop session (X server, session bus, keyring, audio) that
# scripts/test-session.sh brings up; the others run on the offscreen platform. KEYBOARD tests type
# into the session's one keyboard and focus (synthetic keys, global shortcuts, the clipboard), and
# SOUND tests play into or record the session's one null sink qv_null, so ctest runs the tests of
# each kind one at a time.
function(qv_add_test name)
  cmake_parse_arguments(ARG "DESKTOP;KEYBOARD;SOUND" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE qv_test_support ${ARG_DEPS})
  qv_project_warnings(${name})
  if(ARG_DESKTOP)
    set(labels desktop)
    set(env "QV_TEST_DESKTOP=1")
  else()
    set(labels unit)
    set(env "QT_QPA_PLATFORM=offscreen")
  endif()
  set(lockNames)
  if(ARG_KEYBOARD)
    list(APPEND lockNames desktop_keyboard)
  endif()
  if(ARG_SOUND)
    list(APPEND lockNames desktop_sound)
  endif()
  set(locks)
  if(lockNames)
    set(locks RESOURCE_LOCK "${lockNames}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" ENVIRONMENT "${env}" TIMEOUT 300 ${locks})
endfunction()
