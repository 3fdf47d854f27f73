# The end-to-end tests also run the nandprog command line.
add_dependencies(${target} nandprog)
target_compile_definitions(${target} PRIVATE NANDPROG_PATH="$<TARGET_FILE:nandprog>")
# The scripts that build and run the main job.
target_compile_definitions(${target} PRIVATE NANDALG_SCRIPTS_DIR="${CMAKE_SOURCE_DIR}/scripts")
