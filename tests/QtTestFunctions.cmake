# Read by CTest when it starts (see tessaro_add_qt_test): registers each test
# function of one Qt Test class as a case of its own. The list of functions
# is asked of the executable with -functions (after the argument that chooses
# the class, for an executable that holds several) and kept beside it until
# the executable changes.
if(NOT EXISTS "${tessaro_qt_test_executable}")
  add_test(${tessaro_qt_test_name}_NOT_BUILT ${tessaro_qt_test_name}_NOT_BUILT)
  return()
endif()

# Empty for an executable of one class, so that it adds no argument.
set(class_argument ${tessaro_qt_test_class})

if(NOT EXISTS "${tessaro_qt_test_list}" OR NOT "${tessaro_qt_test_list}" IS_NEWER_THAN "${tessaro_qt_test_executable}")
  execute_process(
    COMMAND "${tessaro_cmake}" -E env ${tessaro_qt_test_environment} "${tessaro_qt_test_executable}" ${class_argument} -functions
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE listing_result
    TIMEOUT 60)
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${listing}")
  if(NOT listing_result EQUAL 0 OR NOT functions)
    # Run the class whole, so that whatever broke the listing shows as a
    # failure of its own.
    file(REMOVE "${tessaro_qt_test_list}")
    add_test(${tessaro_qt_test_name} "${tessaro_qt_test_executable}" ${class_argument})
    set(${tessaro_qt_test_name}_CASES ${tessaro_qt_test_name})
    return()
  endif()
  string(REPLACE "()" "" functions "${functions}")
  string(REPLACE ";" "\n" functions "${functions}")
  file(WRITE "${tessaro_qt_test_list}" "${functions}\n")
endif()

file(STRINGS "${tessaro_qt_test_list}" functions)
set(${tessaro_qt_test_name}_CASES "")
foreach(function IN LISTS functions)
  add_test("${tessaro_qt_test_name}.${function}" "${tessaro_qt_test_executable}" ${class_argument} "${function}")
  list(APPEND ${tessaro_qt_test_name}_CASES "${tessaro_qt_test_name}.${function}")
endforeach()
