# Turns the window's PNG files into the byte arrays temp1 ... temp12 at build time, so an
# artist can replace a picture without touching code. The generated header defines them
# with internal linkage; include it from one source file only.
set(FERROVOX_IMAGE_FILES
    "${CMAKE_SOURCE_DIR}/resources/background.png"    # temp1
    "${CMAKE_SOURCE_DIR}/resources/cover.png"         # temp2
    "${CMAKE_SOURCE_DIR}/resources/knob.png"          # temp3
    "${CMAKE_SOURCE_DIR}/resources/power_lit.png"     # temp4
    "${CMAKE_SOURCE_DIR}/resources/preset_strip.png"        # temp5
    "${CMAKE_SOURCE_DIR}/resources/oversampling_strip.png"  # temp6
    # The same six at twice the density, for screens scaled up: temp7 ... temp12.
    "${CMAKE_SOURCE_DIR}/resources/background_2x.png"
    "${CMAKE_SOURCE_DIR}/resources/cover_2x.png"
    "${CMAKE_SOURCE_DIR}/resources/knob_2x.png"
    "${CMAKE_SOURCE_DIR}/resources/power_lit_2x.png"
    "${CMAKE_SOURCE_DIR}/resources/preset_strip_2x.png"
    "${CMAKE_SOURCE_DIR}/resources/oversampling_strip_2x.png")

function(ferrovox_embed_images target)
    set(header "${CMAKE_CURRENT_BINARY_DIR}/generated/FerrovoxImageData.h")
    add_custom_command(OUTPUT "${header}"
        COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${header}" "-DINPUTS=${FERROVOX_IMAGE_FILES}"
                -P "${CMAKE_SOURCE_DIR}/cmake/WriteImageArrays.cmake"
        DEPENDS ${FERROVOX_IMAGE_FILES} "${CMAKE_SOURCE_DIR}/cmake/WriteImageArrays.cmake"
        COMMENT "Embedding the window's pictures"
        VERBATIM)
    target_sources(${target} PRIVATE "${header}")
    target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/generated")
endfunction()
