# What every benchmark build shares (each is its own CMake project, see its run.sh): C++17, a
# Release build unless another is asked for, and WENDMOOR_ROOT, the repository's root.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

# As the application's own build: rebuilds after a change take seconds.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

get_filename_component(WENDMOOR_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# wendmoor_bench_library(NAME FOLDERS folder... [MOC_FOLDERS folder...] [EXCLUDE regex]):
# a static library of every source in the named src/ folders, compiled as in the application.
# MOC_FOLDERS lists the folders whose headers declare Qt objects (for AUTOMOC); the caller links
# what the sources need.
function(wendmoor_bench_library name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "FOLDERS;MOC_FOLDERS" ${ARGN})
  set(_patterns "")
  foreach(_folder IN LISTS ARG_FOLDERS)
    list(APPEND _patterns "${WENDMOOR_ROOT}/src/${_folder}/*.cpp")
  endforeach()
  foreach(_folder IN LISTS ARG_MOC_FOLDERS)
    list(APPEND _patterns "${WENDMOOR_ROOT}/src/${_folder}/*.h")
  endforeach()
  file(GLOB _sources CONFIGURE_DEPENDS ${_patterns})
  if(ARG_EXCLUDE)
    list(FILTER _sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC "${WENDMOOR_ROOT}/src")
endfunction()
