# Rebuilding JUCE is the slow part of every build; reuse objects across build folders.
find_program(FERROVOX_CCACHE ccache)
if(FERROVOX_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${FERROVOX_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${FERROVOX_CCACHE}")
endif()
