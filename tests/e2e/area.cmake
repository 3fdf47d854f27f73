# The end-to-end tests also run the nandprog command line.
add_dependencies(${target} nandprog)
target_compile_definitions(${target} PRIVATE NANDPROG_PATH="$<TARGET_FILE:nandprog>")
