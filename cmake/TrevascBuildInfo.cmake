# Target trevasc_build_info: an interface library whose include folder holds
# the generated header buildInfo.h (namespace trevasc::buildInfo: version,
# compiler, buildType, gitDescribe, build; macros TREVASC_VERSION and
# TREVASC_BUILD).  Link it to use the header; it
# is brought up to date before every build.
#   trevasc_add_build_info(VERSION)
find_package(Git QUIET)

function(trevasc_add_build_info version)
  set(dir "${CMAKE_BINARY_DIR}/generated")
  set(header "${dir}/buildInfo.h")
  file(MAKE_DIRECTORY "${dir}")
  set(args
    -DOUTPUT=${header}
    -DVERSION=${version}
    "-DCOMPILER=${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}"
    -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DSOURCE_DIR=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/..
    -DGIT=${GIT_EXECUTABLE})
  # Written once now, so the header exists right after configuring.
  execute_process(COMMAND ${CMAKE_COMMAND} ${args} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/writeBuildInfo.cmake)
  add_custom_target(trevasc_build_info_header
    COMMAND ${CMAKE_COMMAND} ${args} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/writeBuildInfo.cmake
    BYPRODUCTS ${header}
    COMMENT "Build information"
    VERBATIM)
  add_library(trevasc_build_info INTERFACE)
  target_include_directories(trevasc_build_info INTERFACE ${dir})
  add_dependencies(trevasc_build_info trevasc_build_info_header)
endfunction()
