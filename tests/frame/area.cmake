target_compile_definitions(${target} PRIVATE NAND_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
