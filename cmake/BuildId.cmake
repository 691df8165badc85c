# Writes the header OUTPUT, which names the commit being built. The file is left alone while the
# commit stays the same, so nothing is recompiled for it.

execute_process(COMMAND git rev-parse --short HEAD
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(commit)
  set(build_id "git.${commit}")
else()
  set(build_id "unknown")
endif()
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "#define TYX_BUILD_ID \"${build_id}\"\n")
