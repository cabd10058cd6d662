# Installs the build into a scratch prefix and checks that the program lands
# in its bin/ folder.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE install_status OUTPUT_QUIET)
if(NOT install_status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${install_status}")
endif()
set(installed "${PREFIX}/bin/${PROGRAM}")
if(NOT EXISTS "${installed}")
  message(FATAL_ERROR "${installed} was not installed")
endif()
