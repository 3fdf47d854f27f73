# libfec's Reed-Solomon encoder runs beside ours on the same blocks.
find_library(FEC_LIBRARY NAMES libfec.a fec REQUIRED)
target_link_libraries(bench_${name} PRIVATE ${FEC_LIBRARY})
