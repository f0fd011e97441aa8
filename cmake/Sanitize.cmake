# QUILLORA_SANITIZE builds every target with AddressSanitizer (leaks included)
# and UndefinedBehaviorSanitizer; `make test-sanitize` runs the suite so.
option(QUILLORA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(QUILLORA_SANITIZE)
    # Undefined behaviour aborts the run instead of printing and going on.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    # GCC's bounds warnings see the instrumented code and flag reads that a
    # size check guards; the ordinary build keeps them.
    add_compile_options(-Wno-array-bounds)
endif()
