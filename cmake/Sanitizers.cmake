# One sanitizer for the whole build, JUCE included: a half-instrumented program
# reports races and leaks that are not there.
if(FERROVOX_SANITIZER)
    add_compile_options(-fsanitize=${FERROVOX_SANITIZER} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${FERROVOX_SANITIZER})
endif()
