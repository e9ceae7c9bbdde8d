# One sanitizer for the whole build, JUCE included: a half-instrumented program
# reports races and leaks that are not there.
if(FERROVOX_SANITIZER)
    add_compile_options(-fsanitize=${FERROVOX_SANITIZER} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${FERROVOX_SANITIZER})
endif()

# Coverage for the fuzzer everywhere; only the fuzzer itself links libFuzzer's main.
if(FERROVOX_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address)
endif()
