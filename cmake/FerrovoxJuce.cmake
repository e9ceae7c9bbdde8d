# JUCE comes from the system package by default; FERROVOX_JUCE_DIR points at a JUCE
# checkout instead (JUCE 7 or 8).
set(FERROVOX_JUCE_DIR "" CACHE PATH "Path to a JUCE checkout to use instead of the installed JUCE package")

if(FERROVOX_JUCE_DIR)
    add_subdirectory("${FERROVOX_JUCE_DIR}" "${CMAKE_BINARY_DIR}/JUCE" EXCLUDE_FROM_ALL)
else()
    find_package(JUCE CONFIG REQUIRED)
endif()

# Lets a test, tool or benchmark use the plug-in's compiled code and JUCE modules
# without compiling JUCE again.
function(ferrovox_link_plugin_code target)
    target_link_libraries(${target} PRIVATE Ferrovox)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Ferrovox,INCLUDE_DIRECTORIES>)
endfunction()
