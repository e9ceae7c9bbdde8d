/*
 * Declares the string IDs used by the layout, by processor lookups and by benchmarks, plus the
 * function that builds the layout. Each ID is used once in makeFerrovoxParameterLayout, for the
 * choice, the toggle or a row of the float table.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Parameter IDs, exactly as hosts and saved projects know them. */
namespace ParamIDs
{
inline constexpr const char* preset = "preset";
inline constexpr const char* power = "power";
// ProcessBench also looks this parameter up by the literal "drive", so that string and this one
// must stay equal.
inline constexpr const char* drive = "drive";
inline constexpr const char* trim = "trim";
inline constexpr const char* substeps = "substeps";
inline constexpr const char* N1 = "N1";
inline constexpr const char* N2 = "N2";
inline constexpr const char* R1 = "R1";
inline constexpr const char* R2 = "R2";
inline constexpr const char* Lsig1 = "Lsig1";
inline constexpr const char* Lsig2 = "Lsig2";
inline constexpr const char* RL = "RL";
inline constexpr const char* Ac = "Ac";
inline constexpr const char* lc = "lc";
inline constexpr const char* Ms = "Ms";
inline constexpr const char* a_ja = "a_ja";
inline constexpr const char* k_ja = "k_ja";
inline constexpr const char* c_rev = "c_rev";
inline constexpr const char* alpha = "alpha";
} // namespace ParamIDs

/** The 19 parameters, in the order hosts list them. */
juce::AudioProcessorValueTreeState::ParameterLayout makeFerrovoxParameterLayout();
