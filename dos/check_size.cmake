# Prints a DOS program's size and fails when it is over its budget.
file(SIZE ${FILE} size)
get_filename_component(name ${FILE} NAME)
math(EXPR percent "${size} * 100 / ${BUDGET}")
message(STATUS "${name}: ${size} bytes (${percent}% of the ${BUDGET}-byte budget)")
if(size GREATER BUDGET)
  file(REMOVE ${FILE})
  message(FATAL_ERROR "${name} is ${size} bytes, over its budget of ${BUDGET}")
endif()
