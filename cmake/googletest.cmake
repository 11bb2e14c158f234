# GoogleTest built from the sources Debian's googletest package ships, for
# builds where no installed GTest fits (the cross build: Debian has no MinGW
# gtest). The targets keep the names find_package(GTest) gives, so the tests'
# CMake code is the same on both builds.
set(DZ_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian package googletest)")
if(NOT EXISTS ${DZ_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest sources in ${DZ_GOOGLETEST_SOURCE}: apt-get install googletest")
endif()

# Only gtest itself, nothing installed with our programs.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# EXCLUDE_FROM_ALL: built only when a test links it.
add_subdirectory(${DZ_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# 1.12 defines GTest::gtest and GTest::gtest_main itself; older sources did not.
foreach(_dz_lib gtest gtest_main)
  if(NOT TARGET GTest::${_dz_lib})
    add_library(GTest::${_dz_lib} ALIAS ${_dz_lib})
  endif()
endforeach()
