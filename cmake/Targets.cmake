# tyx_add_library(<name> SOURCES <files...> [DEPENDS <targets...>])
#
# The target of one folder. Whatever links it, directly or not, gets all of its object files. So a
# backend that nothing names but its own registration is kept, and a call against the direction of
# DEPENDS fails to link in the folder's tests.
function(tyx_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEPENDS")
  add_library(${name} OBJECT ${arg_SOURCES})
  target_link_libraries(${name} PUBLIC ${arg_DEPENDS})
  target_sources(${name} INTERFACE $<TARGET_OBJECTS:${name}>)
endfunction()

# tyx_add_test(<name> SOURCES <files...> [DEPENDS <targets...>])
#
# The test program of one folder; CTest runs each of its tests in a process of its own.
function(tyx_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEPENDS")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE tyx_test_main ${arg_DEPENDS})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES TIMEOUT 300)
endfunction()
