# Installs BUILD_DIR into a fresh PREFIX, checks that the prefix holds the three programs
# in bin and nothing else, and that the installed programs make the page the built
# spotpage makes of EXAMPLE.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --config "${CONFIG}"
  RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${log}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
set(expected bin/gridpage bin/spotgrid bin/spotpage)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "the prefix holds [${installed}], expected [${expected}]")
endif()

set(scratch "${PREFIX}.pages")
file(REMOVE_RECURSE "${scratch}")
file(MAKE_DIRECTORY "${scratch}")

# run(<program> <input> <output>): the program as a user starts it; any status but 0 fails.
function(run program input output)
  execute_process(COMMAND "${program}" "${input}" "${output}"
    RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} ${input} ${output}: status ${status}: ${err}")
  endif()
endfunction()

# same_page(<page>): <page> is byte for byte the built spotpage's page.
function(same_page page)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${scratch}/built.ps" "${page}"
    RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${page} differs from the built spotpage's page ${scratch}/built.ps")
  endif()
endfunction()

run("${BUILT_SPOTPAGE}" "${EXAMPLE}" "${scratch}/built.ps")
run("${PREFIX}/bin/spotpage" "${EXAMPLE}" "${scratch}/spotpage.ps")
same_page("${scratch}/spotpage.ps")
run("${PREFIX}/bin/spotgrid" "${EXAMPLE}" "${scratch}/installed.bitmap")
run("${PREFIX}/bin/gridpage" "${scratch}/installed.bitmap" "${scratch}/gridpage.ps")
same_page("${scratch}/gridpage.ps")
