# The Reed-Solomon codes are cross-checked against libfec (Debian libfec-dev).
find_library(FEC_LIBRARY NAMES libfec.a fec REQUIRED)
target_link_libraries(${target} PRIVATE ${FEC_LIBRARY})
