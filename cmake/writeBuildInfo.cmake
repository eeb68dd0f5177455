# Writes the header with the version and build facts that the programs print
# for --version.  Run at every build (cmake -P), it rewrites the header only
# when its text changes, so a rebuild recompiles nothing when nothing moved.
# Input variables: OUTPUT, VERSION, COMPILER, BUILD_TYPE, SOURCE_DIR, GIT.
set(describe "")
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT}" describe --always --dirty --tags
    WORKING_DIRECTORY "${SOURCE_DIR}"
    OUTPUT_VARIABLE describe OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    set(describe "")
  endif()
endif()
if(NOT BUILD_TYPE)
  set(BUILD_TYPE "default")
endif()
set(build "${COMPILER}, ${BUILD_TYPE}")
if(describe)
  string(APPEND build ", git ${describe}")
endif()

set(text "// Generated at build time by cmake/writeBuildInfo.cmake; do not edit.
#pragma once

namespace trevasc::buildInfo {

// The project version, e.g. \"1.0.0\".
inline constexpr char version[] = \"${VERSION}\";
// Compiler name and version, e.g. \"GNU 12.2.0\".
inline constexpr char compiler[] = \"${COMPILER}\";
// The CMake build type, e.g. \"Release\".
inline constexpr char buildType[] = \"${BUILD_TYPE}\";
// git describe of the sources (\"-dirty\" with uncommitted changes); empty
// when they were not built from a git checkout.
inline constexpr char gitDescribe[] = \"${describe}\";
// The build on one line: compiler, build type, git describe.
inline constexpr char build[] = \"${build}\";

}  // namespace trevasc::buildInfo

// The same as macros, for string-literal concatenation.
#define TREVASC_VERSION \"${VERSION}\"
#define TREVASC_BUILD \"${build}\"
")

set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
